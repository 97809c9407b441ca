# Sourced by the end-to-end scripts: the shell twin of golden.cmake, so a
# failed comparison reads the same in every test.
#
# vx_first_difference GOT WANT [NAME]: returns 0 when the two files hold the
# same bytes; else prints where they part (the first differing line, both
# sides shown, a carriage return as \r) and returns 1. NAME stands for GOT
# in the message; give it when GOT is a pipe such as <(cut ...). Lines are
# cut at LF only, so CR LF files compare line for line, and bytes outside
# ASCII stay as they are.
vx_first_difference() {
  local got=$1 want=$2 name=${3:-${1##*/}} tmp="" status
  if [ ! -e "$got" ]; then
    echo "missing file: $got"
    return 1
  fi
  if [ ! -e "$want" ]; then
    echo "missing file: $want"
    return 1
  fi
  # A pipe can be read only once: keep what it holds for the second look.
  if [ ! -f "$got" ] || [ ! -f "$want" ]; then
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/vx_golden.XXXXXX") || return 1
    cat "$got" >"$tmp/got" && cat "$want" >"$tmp/want" || {
      rm -rf "$tmp"
      return 1
    }
    got=$tmp/got
    want=$tmp/want
  fi
  if cmp -s "$got" "$want"; then
    status=0
  else
    status=1
    LC_ALL=C awk -v want="$want" -v name="$name" '
      function shown(s) { gsub(/\r/, "\\r", s); return s }
      {
        if ((getline w < want) <= 0) {
          print name " goes on after the last line: [" shown($0) "]"
          told = 1
          exit
        }
        if (($0 "") != (w "")) {
          print name " line " NR ":"
          print "   got [" shown($0) "]"
          print "  want [" shown(w) "]"
          told = 1
          exit
        }
      }
      END {
        if (told) exit
        if ((getline w < want) > 0)
          print name " ends before line " NR + 1
        else
          print name ": only the end of its last line differs"
      }' "$got"
  fi
  [ -z "$tmp" ] || rm -rf "$tmp"
  return $status
}
