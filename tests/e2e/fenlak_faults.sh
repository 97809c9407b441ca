#!/usr/bin/env bash
# fenlak under faults: killed in the middle of its files, two runs in one
# folder, a file-size limit, a memory limit.
# Usage: fenlak_faults.sh FENLAK SANITIZED(0|1)
set -u
export LC_ALL=C.UTF-8
fenlak=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
sanitized="${2:-0}"
. "$(dirname "${BASH_SOURCE[0]}")/../support/golden.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/fenlak_faults.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  # The first few say enough; a broken run would otherwise print thousands.
  [ $failures -lt 12 ] && echo "FAIL: $*"
  failures=$((failures + 1))
}
now_ms() { date +%s%3N; }

# A set of 24 sequences on a star with rates that differ: thousands of
# candidate reports in job 4 and a covariance file of 150 KB.
make_set() {
  awk 'BEGIN { srand(7); L = 400
    for (i = 0; i < L; i++) base[i] = substr("ACGT", int(rand() * 4) + 1, 1)
    for (s = 0; s < 24; s++) {
      printf(">t%02d\n", s)
      for (i = 0; i < L; i++) {
        c = base[i]
        if (rand() < 0.02 * (1 + s % 5)) c = substr("ACGT", int(rand() * 4) + 1, 1)
        printf("%s", c)
      }
      printf("\n")
    } }' >"$1"
}

# Job 4 on the only data set of the folder, every candidate reported.
cat >"$work/job4.keys" <<'K'
Enter            # sequence data
Down Enter       # the data file (".." comes first)
y                # delete the old reports
Enter            # exclude ambiguous sites for the whole set
y                # nucleotides
A Enter          # job 4
T                # save the trees that are possible candidates
Enter            # Jukes and Cantor
y                # significance level 95%
n                # do not save the matrix
n                # not the default strategy
Up Enter         # only trees at distance 2 and 4
y                # recompute the NJ tree
snap searched
n                # no bootstrapping
Esc
snap done
Enter
K

run() {  # run FOLDER KEYS [extra args]: fenlak in FOLDER, status in $status
  local dir="$1" keys="$2"
  shift 2
  (cd "$dir" && "$fenlak" --keys="$keys" --screen=screen "$@" >out 2>err)
  status=$?
}

# ---- the reference runs ------------------------------------------------
# A first search leaves the files that a second one replaces: "old" holds
# the folder after the first, "new" after the second.
old="$work/old"
new="$work/new"
mkdir -p "$old"
make_set "$old/BIG.SET"
run "$old" "$work/job4.keys"
[ "$status" -eq 0 ] || fail "first run: status $status"
rm -f "$old/screen" "$old/out" "$old/err"
cp -r "$old" "$new"
start=$(now_ms)
run "$new" "$work/job4.keys"
took=$(($(now_ms) - start))
[ "$status" -eq 0 ] || fail "second run: status $status"
reports=$(ls "$new" | grep -c '^BIG[0-9]*\.tre$')
[ "$reports" -gt 100 ] || fail "the second run wrote only $reports reports"
echo "second run: $reports reports in $took ms"

# A topology file is whole: 2n - 3 = 45 lines of 24 codes.
whole_tree_file() {
  awk 'BEGIN { bad = 0 }
       { if (NF != 24 || $0 !~ /^( [1-4])+\r$/) bad = 1 }
       END { exit !(NR == 45 && bad == 0) }' "$1"
}
# A catalogue file holds whole records only: 21 rows of 24 codes each, and
# the CR of the line end.
whole_catalogue() {
  [ ! -s "$1" ] || [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] || return 1
  awk '{ if (NF != 21 * 24 + 1 || $NF != "\r") exit 1 }' "$1"
}
# The summary table is appended a line per report and carries the time: it
# is whole when every line has the header's number of columns.
whole_table() {
  [ ! -s "$1" ] || [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] || return 1
  awk -F'\t' 'NR == 1 { n = NF } NF != n { exit 1 }' "$1"
}
# Every file of the folder is the old or the new one, whole. The saved trees
# and the catalogue pass through other states during the search: they are
# checked for being whole. Only hidden temporaries may be left by a kill.
check_whole() {
  local dir="$1" what="$2" name differ
  # One diff against the new folder; only what differs is looked at again.
  while IFS= read -r name; do
    case "$name" in
      screen | out | err | BIG.SET | .vx*.tmp) ;;
      BIG.ME | BIG.NJ) whole_tree_file "$dir/$name" || fail "$what: $name is not a whole tree" ;;
      BIG.tsv) whole_table "$dir/$name" || fail "$what: $name holds half a line" ;;
      BIG.[0-9][0-9][0-9]) whole_catalogue "$dir/$name" || fail "$what: $name holds half a record" ;;
      *) differ=$(vx_first_difference "$dir/$name" "$old/$name") ||
        fail "$what: $name is neither the old nor the new one ($(wc -c <"$dir/$name") bytes): $differ" ;;
    esac
  done < <(diff -rq "$dir" "$new" 2>/dev/null |
    sed -n "s|^Files $dir/\([^ ]*\) and .* differ\$|\1|p; s|^Only in $dir: ||p")
}

# ---- killed in the middle of the covariance file and of the reports ------
kill_at() {  # kill_at WHEN: "scratch" or seconds; SIGKILL then, and a look
  local t="$work/kill"
  rm -rf "$t"
  cp -r "$old" "$t"
  (cd "$t" && exec "$fenlak" --keys="$work/job4.keys" --screen=/dev/null >/dev/null 2>&1) &
  local pid=$! waited=0
  case "$1" in
    scratch) # a temporary of the covariance file is being written
      until [ -n "$(find "$t" -maxdepth 1 -name '.vx*.tmp' -size +1k 2>/dev/null)" ] ||
        ! kill -0 $pid 2>/dev/null || [ $waited -gt 20000 ]; do
        sleep 0.001
        waited=$((waited + 1))
      done ;;
    *) sleep "$1" ;;
  esac
  kill -KILL $pid 2>/dev/null
  wait $pid 2>/dev/null
  check_whole "$t" "killed at $1"
  # And then again, to the end: nothing of the killed run is in the way.
  run "$t" "$work/job4.keys"
  [ "$status" -eq 0 ] || fail "run after the kill at $1: status $status"
  grep -q "does not fit this data set\|missing or incomplete" "$t/screen" &&
    fail "run after the kill at $1 found a broken file"
  check_whole "$t" "run after the kill at $1"
}
kill_at scratch
step=$((took / 4))
for i in 1 2 3; do
  kill_at "$(awk -v ms=$((step * i)) 'BEGIN { printf("%.3f", ms / 1000) }')"
done

# ---- two runs in one folder ------------------------------------------------
both="$work/both"
mkdir -p "$both"
make_set "$both/BIG.SET"
printf '>a\nACGTACGTAC\n>b\nACGTACGTAA\n>c\nACGTACGAAA\n>d\nACGTAGGAAA\n' >"$both/SMALL.SET"
cat >"$work/small.keys" <<'K'
Enter
Down Down Enter  # SMALL.SET, after ".." and BIG.SET
snap busy
Enter
K
(cd "$both" && exec "$fenlak" --keys="$work/job4.keys" --screen=screen1 >/dev/null 2>&1) &
first=$!
# The first run holds the folder from the moment its data set is chosen.
# Looked up in the kernel's table: trying the lock would take it for a moment
# and could turn the first run away.
locked() {
  awk -v ino="$(stat -c %i "$1")" '$2 == "FLOCK" { n = split($6, f, ":"); if (f[n] == ino) found = 1 }
       END { exit !found }' /proc/locks
}
for _ in $(seq 3000); do
  locked "$both" && break
  kill -0 $first 2>/dev/null || break
  sleep 0.01
done
locked "$both" || fail "the first run never locked its folder"
(cd "$both" && "$fenlak" --keys="$work/small.keys" --screen=screen2 >/dev/null 2>&1)
second=$?
[ "$second" -eq 1 ] || fail "second run in a busy folder: status $second, want 1"
grep -q "Another fenlak run works in the folder" "$both/screen2" ||
  fail "the second run did not say the folder is busy"
[ -e "$both/SMALL.POS" ] && fail "the second run converted its data set"
wait $first
firststatus=$?
[ "$firststatus" -eq 0 ] || fail "first run: status $firststatus"
for f in "$old"/BIG*.tre "$old/BIG.ME" "$old/fenlak.tmp"; do
  differ=$(vx_first_difference "$both/${f##*/}" "$f") || fail "two runs: ${f##*/} of the first run differs: $differ"
done
# One after the other they both work.
(cd "$both" && "$fenlak" --keys="$work/small.keys" --screen=screen3 >/dev/null 2>&1)
[ -e "$both/SMALL.POS" ] || fail "a second run after the first has ended was refused"

# The data set's folder, when another folder is current: the data set named.
mkdir -p "$work/far/here" "$work/far/data"
cp "$both/SMALL.SET" "$work/far/data/"
cat >"$work/far.keys" <<'K'
Enter
Enter            # ".." of here
Down Enter       # data (after "..")
Down Enter       # SMALL.SET
snap busy
Enter
K
flock "$work/far/data" sh -c "cd '$work/far/here' && exec '$fenlak' --keys='$work/far.keys' --screen=screen >/dev/null 2>&1"
farstatus=$?
[ "$farstatus" -eq 1 ] || fail "data set in a busy folder: status $farstatus, want 1"
grep -q "Another fenlak run works beside .*SMALL\.SET" "$work/far/here/screen" ||
  fail "the busy data set was not named: $(grep -a -m1 Another "$work/far/here/screen")"
[ -e "$work/far/data/SMALL.POS" ] && fail "the data set in a busy folder was converted"

# ---- a file-size limit -------------------------------------------------------
lim="$work/limit"
mkdir -p "$lim"
cp "$old/BIG.SET" "$lim/"
printf 'old scratch' >"$lim/fenlak.tmp"
cat >"$work/job1.keys" <<'K'
Enter
Down Enter
y
Enter
y
N Enter          # job 1
Enter            # Jukes and Cantor
snap warning
Enter
Esc
Enter
K
(cd "$lim" && ulimit -f 100 && exec "$fenlak" --keys="$work/job1.keys" --screen=screen >/dev/null 2>&1)
limstatus=$?
[ "$limstatus" -lt 128 ] || fail "a signal ended fenlak at the file-size limit (status $limstatus)"
grep -q "Cannot write the covariance file fenlak\.tmp!" "$lim/screen" ||
  fail "the failed covariance file was not told"
[ "$(cat "$lim/fenlak.tmp")" = "old scratch" ] || fail "the old covariance file was lost"
[ -z "$(ls -A "$lim" | grep '^\.vx')" ] || fail "a temporary was left after a failed write"

# ---- a memory limit ------------------------------------------------------------
if [ "$sanitized" = 1 ]; then
  # The sanitizers reserve terabytes of address space: no ulimit -v applies.
  echo "NOTE: the memory-limit case is not run in a sanitizer build"
else
  mem="$work/memory"
  mkdir -p "$mem"
  # 800 OTUs: the search's tables of subtree averages ((2n - 3)^2 doubles,
  # 20 MB) are the largest block of the run.
  awk -v n=800 'BEGIN { srand(3); printf("BIGM, %d OTUs\r\n%d, 0,\r\n", n, n)
    for (i = 0; i < n; i++) { x[i] = rand(); printf("o%d\r\n", i) }
    for (i = 1; i < n; i++) {
      for (j = 0; j < i; j++) { d = x[i] - x[j]; if (d < 0) d = -d; printf(" %f,", d + 0.05 + rand() * 0.01) }
      printf("\r\n") } }' >"$mem/BIGM.DIS"
  printf 'D Enter\nDown Enter\nsnap prompt\nY\n' >"$work/mem.keys"
  # From the most memory down: the first limit that runs out does so in the
  # search (the reading and the tree fitted under the larger ones). A run
  # still searching when its time is up had memory enough.
  prompted=0
  for limit in 48000 40000 32000 24000 16000; do
    # A fresh folder each time: reports of the last run would bring a question.
    find "$mem" -mindepth 1 ! -name BIGM.DIS -delete
    (cd "$mem" && ulimit -v $limit && exec timeout 12 "$fenlak" --keys="$work/mem.keys" --screen=screen >/dev/null 2>err)
    memstatus=$?
    [ "$memstatus" -eq 124 ] && continue
    [ "$memstatus" -eq 1 ] || fail "out of memory at $limit KB: status $memstatus, want 1 ($(head -c 200 "$mem/err"))"
    grep -q "Insufficient memory. Exit? (Y/N)" "$mem/screen" || fail "no out-of-memory prompt at $limit KB"
    [ $prompted -eq 1 ] || grep -q "Studying temporary ME tree" "$mem/screen" ||
      fail "the first limit that ran out ($limit KB) did not do so in the search"
    prompted=1
  done
  [ $prompted -eq 1 ] || fail "no memory limit ran out"
fi

[ $failures -eq 0 ] && echo "all fault cases passed"
exit $((failures > 0))
