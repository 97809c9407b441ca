#!/usr/bin/env bash
# glimdar --save: the drawing saved without a screen is the one the A
# command saves after the same moves.
# Usage: glimdar_save.sh BIN_DIR FIXTURES_DIR WORK_DIR
set -u
BIN=$(cd "$1" && pwd)
FIX=$(cd "$2" && pwd)
WORK=$3
. "$(dirname "${BASH_SOURCE[0]}")/../support/golden.sh"
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
cp "$FIX/four_otus.tre" .
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The drawing, then the one re-rooted on OTU 1's branch: the hand-worked pair.
"$BIN/glimdar" --save four_otus.tre && "$BIN/glimdar" --save --root=1 four_otus.tre ||
  fail "--save ended with $?"
vx_first_difference GLIMDAR.OUT "$FIX/four_otus_saved.out" || fail "the drawings differ from four_otus_saved.out"

# Swapping the root's subtrees (node 7 of four OTUs) as S and A do on the screen.
rm -f GLIMDAR.OUT
printf 'Enter\nS Enter\nEsc A\nEsc e\n' >keys.txt
"$BIN/glimdar" --keys=keys.txt >/dev/null 2>&1 || fail "the screen's run failed"
mv GLIMDAR.OUT screen.out
"$BIN/glimdar" --save --swap=7 four_otus.tre || fail "--swap=7 ended with $?"
vx_first_difference GLIMDAR.OUT screen.out || fail "--swap=7 differs from the screen's S and A"

# Refusals: the status, the message, GLIMDAR.OUT as it was.
printf 'garbage\r\n' >bad.tre
cp GLIMDAR.OUT before.out
refused() {
  local want_status=$1 want=$2 err st
  shift 2
  err=$("$BIN/glimdar" "$@" 2>&1)
  st=$?
  [ $st -eq "$want_status" ] || fail "glimdar $*: status $st, not $want_status"
  grep -q -- "$want" <<<"$err" || fail "glimdar $*: says '$err', not '$want'"
  vx_first_difference GLIMDAR.OUT before.out || fail "glimdar $*: GLIMDAR.OUT changed"
}
refused 1 "bad.tre: Wrong file header" --save bad.tre
refused 1 "missing.tre: cannot open it" --save missing.tre
refused 1 "--swap=1: no interior node" --save --swap=1 four_otus.tre
refused 1 "--root=9: the tree has 6 branches" --save --root=9 four_otus.tre
refused 2 "--root=0: expected a branch number" --save --root=0 four_otus.tre
refused 2 "no report given" --save
rm GLIMDAR.OUT && ln -s /dev/full GLIMDAR.OUT
err=$("$BIN/glimdar" --save four_otus.tre 2>&1)
[ $? -eq 1 ] && grep -q "GLIMDAR.OUT" <<<"$err" || fail "a full disk is not told: $err"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all glimdar --save cases passed"
