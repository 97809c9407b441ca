#!/usr/bin/env bash
# Headless runs of the platform probe: key scripts in, snapshots and exit
# statuses out. Usage: platform_headless.sh PROBE
set -u
export LC_ALL=C.UTF-8
probe="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/plat_headless.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# expect_line FILE LINE_NO TEXT: line LINE_NO of FILE is exactly TEXT
expect_line() {
  local got
  got=$(sed -n "$2p" "$1")
  [ "$got" == "$3" ] || fail "$1 line $2: got [$got], want [$3]"
}
expect_grep() {
  grep -qF -- "$2" "$1" || fail "$1 lacks [$2]"
}
pad() {
  local s="$1"
  printf '%s%*s' "$s" $((80 - ${#s})) ''
}

# Keys, a mouse click and the chord; snapshots at waits; status 3 at the end.
cat >keys <<'K'
snap start      # written when the probe first waits
x Shift+Right Ctrl+Left
snap keys
click 5 3 chord
snap after-chord
K
"$probe" --keys=keys --screen=screen 2>err
rc=$?
[ $rc -eq 3 ] || fail "status $rc after the script ran out, want 3"
[ "$(grep -c '^=== snap ' screen)" -eq 4 ] || fail "want 4 snapshots"
expect_line screen 1 "=== snap 1 start"
expect_line screen 2 "$(pad 'platform probe')"
expect_line screen 7 "$(pad '          ╔════════════════════╗')"
expect_line screen 8 "$(pad '          ║ PROBE ± • ↑↓→← ▼ ► ║')"
expect_line screen 27 "=== snap 2 keys"
expect_line screen 31 "$(pad '#3 key ch=00 scan=73 flags=04')"
expect_line screen 53 "=== snap 3 after-chord"
expect_line screen 57 "$(pad '#6 chord flags=0F then 00')"
expect_line screen 79 "=== snap 4 exit 3"
[ "$(wc -l <screen)" -eq 104 ] || fail "want 4 x 26 lines"
# Every screen line is 80 characters.
while IFS= read -r line; do
  case "$line" in "=== snap "*) continue ;; esac
  [ ${#line} -eq 80 ] || fail "a line is ${#line} wide: [$line]"
done <screen

# The mouse, and the attributes.
printf 'press L 5 3 snap down release 6 3 move 7 9 snap moved\n' >keys
rm -f screen
"$probe" --keys=keys --screen=screen --screen-attrs
rc=$?
[ $rc -eq 3 ] || fail "status $rc, want 3"
expect_line screen 1 "=== snap 1 down"
expect_line screen 5 "$(pad '#1 mouse buttons=1 col=5 row=3')"
expect_line screen 27 "--- attr"
expect_line screen 34 "$(printf '07%.0s' {1..10})$(printf '1E%.0s' {1..22})$(printf '07%.0s' {1..48})"
expect_line screen 53 "=== snap 2 moved"
expect_line screen 57 "$(pad '#3 mouse buttons=0 col=7 row=9')"

# --no-mouse: no mouse, and the mouse items of the script are lost.
printf 'click 1 1 x snap s\n' >keys
rm -f screen
"$probe" --keys=keys --screen=screen --no-mouse
expect_line screen 3 "$(pad 'mouse: no           mode 3')"
expect_line screen 5 "$(pad '#1 key ch=78 scan=2D flags=00')"

# NO_COLOR asks for the monochrome mode.
rm -f screen
printf 'snap s\n' >keys
NO_COLOR=1 "$probe" --keys=keys --screen=screen
expect_grep screen "mode 7"

# The script from standard input.
rm -f screen
printf 'Enter snap s q\n' | "$probe" --keys=- --screen=screen
rc=$?
[ $rc -eq 0 ] || fail "status $rc after q, want 0"
expect_line screen 5 "$(pad '#1 key ch=0D scan=1C flags=00')"
expect_line screen 27 "=== snap 2 exit 0"
expect_line screen 28 "$(pad 'probe done')"

# Without a terminal and without a script: status 2, a message, no snapshot.
rm -f screen
"$probe" --screen=screen </dev/null 2>err
rc=$?
[ $rc -eq 2 ] || fail "status $rc without terminal and script, want 2"
[ -s err ] || fail "no message on standard error"
[ ! -e screen ] || fail "a snapshot was written"

# A fault in the script is reported, status 2.
printf 'Enter Bogus\n' >keys
"$probe" --keys=keys 2>err
rc=$?
[ $rc -eq 2 ] || fail "status $rc on a bad script, want 2"
expect_grep err "line 1"

# Typed ahead: the key shows at the 5th test, not before.
printf '!5:Esc snap s\n' >keys
rm -f screen
"$probe" poll 100 --keys=keys --screen=screen
expect_line screen 3 "$(pad 'mouse: yes          mode 3')"
expect_grep screen "test 5 saw ch=1B scan=01"
# A plain key is never seen by the tests; the wait gets it.
printf 'Esc snap s\n' >keys
rm -f screen
"$probe" poll 100 --keys=keys --screen=screen
grep -q "saw" screen && fail "a plain key was seen by a non-blocking test"
expect_line screen 5 "$(pad '#1 key ch=1B scan=01 flags=00')"
# !snap is written at a test; the key behind it is seen at that test.
printf '!3:snap busy !Esc snap done\n' >keys
rm -f screen
"$probe" poll 100 --keys=keys --screen=screen
expect_line screen 1 "=== snap 1 busy"
expect_grep screen "test 3 saw ch=1B"

# A line read with echo.
printf '"abc" Bksp "d" Enter snap s\n' >keys
rm -f screen
"$probe" line --keys=keys --screen=screen
expect_grep screen "line [abd]"
expect_line screen 14 "$(pad 'Name please: abd')"

# Relative script and screen files stay those of the starting folder when
# the program moves to another.
mkdir -p moved
printf 'snap there\n' >keys
rm -f screen
"$probe" cd moved --keys=keys --screen=screen
[ -f screen ] || fail "the screen file did not stay in the starting folder"
[ -e moved/screen ] && fail "the screen file followed the program into another folder"
expect_grep screen "moved"

# A child started headless on an empty script, then on --child-keys; its
# snapshots go into the same file, numbered on.
probe_dir=$(dirname "$probe")
printf 'snap parent\n' >keys
rm -f screen
"$probe" run platform_probe child --keys=keys --screen=screen
expect_line screen 1 "=== snap 1 exit 3"
expect_line screen 2 "$(pad 'child probe')"
expect_line screen 27 "=== snap 2 parent"
expect_grep screen "child status 3"
printf 'snap kid x\n' >kid
rm -f screen
"$probe" run "$probe_dir/platform_probe" child --keys=keys --screen=screen --child-keys=kid
expect_line screen 1 "=== snap 1 kid"
expect_line screen 27 "=== snap 2 exit 0"
expect_line screen 53 "=== snap 3 parent"
expect_grep screen "child status 0"

# A missing program: the message at the cursor, no wait, status -1.
rm -f screen
"$probe" run no_such_program_here --keys=keys --screen=screen
expect_line screen 14 "$(pad 'Bad command or file name')"
expect_grep screen "child status -1"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all headless checks passed"
