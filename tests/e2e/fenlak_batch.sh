#!/usr/bin/env bash
# fenlak's command-line form: the same files as the screen's run with the
# same answers, its usage errors and refusals, an interrupt, its output.
# Usage: fenlak_batch.sh BIN_DIR EXAMPLES_DIR WORK_DIR
set -u
BIN=$(cd "$1" && pwd)
EXAMPLES=$(cd "$2" && pwd)
WORK=$3
export PATH="$BIN:$PATH"
. "$(dirname "${BASH_SOURCE[0]}")/../support/golden.sh"
rm -rf "$WORK" && mkdir -p "$WORK" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Two folders hold the same files with the same bytes (the summary table's
# date and time aside, and the key script of the screen's run).
same_folders() {
  local a=$1 b=$2 label=$3
  local la lb
  la=$(cd "$a" && ls | grep -v -e '^keys.txt$' -e '^out.tsv$' -e '^err.txt$' | sort)
  lb=$(cd "$b" && ls | grep -v -e '^keys.txt$' -e '^out.tsv$' -e '^err.txt$' | sort)
  if [ "$la" != "$lb" ]; then
    fail "$label: the folders hold different files"
    diff <(echo "$la") <(echo "$lb")
    return
  fi
  local f
  for f in $la; do
    if [[ $f == *.tsv ]]; then
      vx_first_difference <(cut -f1-16 "$a/$f") <(cut -f1-16 "$b/$f") "$f" || fail "$label: $f differs"
    else
      vx_first_difference "$a/$f" "$b/$f" || fail "$label: $f differs"
    fi
  done
}

# One job both ways on a copy of DATA: the key script on the screen, the
# options on the command line.
both_ways() {
  local label=$1 data=$2 keys=$3
  shift 3
  local s="$WORK/$label/screen" c="$WORK/$label/command"
  mkdir -p "$s" "$c"
  cp "$EXAMPLES/$data" "$s/" && cp "$EXAMPLES/$data" "$c/"
  printf '%s\n' "$keys" >"$s/keys.txt"
  (cd "$s" && fenlak --keys=keys.txt >/dev/null 2>&1)
  local st=$?
  [ $st -eq 0 ] || fail "$label: the screen's run ended with $st"
  (cd "$c" && fenlak -q "$@" "$data" >out.tsv 2>err.txt)
  st=$?
  [ $st -eq 0 ] || {
    fail "$label: fenlak $* $data ended with $st"
    cat "$c/err.txt"
  }
  same_folders "$s" "$c" "$label"
}

OPEN='Enter Down Enter y Enter y'  # sequence data, the file, delete reports, complete deletion, nucleotides
both_ways nj CYTB12.SET "$OPEN N Enter Enter n Esc Enter" -j nj
both_ways search CYTB12.SET "$OPEN Q Enter n n Up Enter y n Esc Enter" -j search --strategy=neighbourhoods
both_ways search_se CYTB12.SET "$OPEN S Enter Enter n n Up Enter y n Esc Enter" \
  -j search-se --strategy=neighbourhoods
both_ways alternatives CYTB12.SET "$OPEN A Enter Enter Enter y n n Up Enter y n Esc Enter" \
  -j alternatives --strategy=neighbourhoods
both_ways k2p_pairwise_matrix CYTB12.SET \
  "Enter Down Enter y Down Enter y N Enter Down Enter y Esc Enter" \
  -j nj -c k2p --gaps=pairwise --save-matrix
both_ways tn93_gamma CYTB12.SET "$OPEN N Enter End Enter \"0.5\" Enter n Esc Enter" \
  -j nj -c tn93-gamma --gamma=0.5
both_ways gamma_protein PROT10.SET \
  "Enter Down Enter y Enter n N Enter Down Down Enter \"0.7\" Enter n Esc Enter" \
  -j nj -c gamma --gamma=0.7
both_ways bootstrap CYTB12.SET \
  "$OPEN Q Enter n n Enter n Home Enter Up Up Enter y n Esc Enter" \
  -j search --replications=500

# One thread or three: the same files.
for th in 1 3; do
  mkdir -p "$WORK/threads/$th" && cp "$EXAMPLES/CYTB12.SET" "$WORK/threads/$th/"
  (cd "$WORK/threads/$th" && fenlak -q -j search --replications=500 --threads=$th CYTB12.SET >out.tsv) ||
    fail "threads: the run on $th failed"
done
same_folders "$WORK/threads/1" "$WORK/threads/3" threads

# A seed of one's own gives the same trees in every run.
for run in 1 2; do
  mkdir -p "$WORK/seed/$run" && cp "$EXAMPLES/CYTB12.SET" "$WORK/seed/$run/"
  (cd "$WORK/seed/$run" && fenlak -q -j search --replications=500 --seed=77 CYTB12.SET >out.tsv) ||
    fail "seed: run $run failed"
done
same_folders "$WORK/seed/1" "$WORK/seed/2" seed
both_ways matrix_search TEST8.DIS "D Enter Down Enter Enter" -j search

# Job 5 after a search, both ways in one folder each.
s="$WORK/last_me/screen" c="$WORK/last_me/command"
mkdir -p "$s" "$c" && cp "$EXAMPLES/CYTB12.SET" "$s/" && cp "$EXAMPLES/CYTB12.SET" "$c/"
(cd "$s" && printf '%s\n' "$OPEN Q Enter n n Up Enter y n Esc Enter" >keys.txt &&
  fenlak --keys=keys.txt >/dev/null 2>&1 &&
  printf '%s\n' "$OPEN C Enter Enter n Esc Enter" >keys.txt && fenlak --keys=keys.txt >/dev/null 2>&1) ||
  fail "last_me: the screen's runs failed"
(cd "$c" && fenlak -q -j search --strategy=neighbourhoods CYTB12.SET >/dev/null &&
  fenlak -q -j last-me CYTB12.SET >out.tsv 2>err.txt) || fail "last_me: the command-line runs failed"
same_folders "$s" "$c" last_me

# --variances overrides the job's own rule: rough variances for 12 OTUs,
# which the dialogs give only from 31 on.
v="$WORK/variances" && mkdir -p "$v" && cp "$EXAMPLES/CYTB12.SET" "$v/"
(cd "$v" && fenlak -q --variances=rough CYTB12.SET >/dev/null) || fail "variances: the run failed"
grep -q "Roughly" "$v/CYTB120000.tre" || fail "variances: --variances=rough gave no rough levels"

# Job 4's test needs D's standard error: on-demand covariances give it none,
# so the job takes the full file and writes what --variances=full writes.
s="$WORK/alt_on_demand/demand" c="$WORK/alt_on_demand/full"
mkdir -p "$s" "$c" && cp "$EXAMPLES/CYTB12.SET" "$s/" && cp "$EXAMPLES/CYTB12.SET" "$c/"
(cd "$s" && fenlak -q -j alternatives --variances=on-demand CYTB12.SET >/dev/null) &&
  (cd "$c" && fenlak -q -j alternatives --variances=full CYTB12.SET >/dev/null) ||
  fail "alt_on_demand: the runs failed"
same_folders "$s" "$c" alt_on_demand

# Bootstrap support after a search in the same run, both ways; then the same
# job on 1, 3 and every thread writes the same bytes.
s="$WORK/support/screen" c="$WORK/support/command"
mkdir -p "$s" "$c" && cp "$EXAMPLES/CYTB12.SET" "$s/" && cp "$EXAMPLES/CYTB12.SET" "$c/"
(cd "$s" && printf '%s\n' "$OPEN Q Enter n n Up Enter y n B Enter Enter n Up Enter Enter Esc Enter" \
  >keys.txt && fenlak --keys=keys.txt >/dev/null 2>&1) || fail "support: the screen's run failed"
(cd "$c" && fenlak -q -j search --strategy=neighbourhoods CYTB12.SET >/dev/null &&
  fenlak -q -j support --replications=500 --per-replication=nj --keep-reports CYTB12.SET \
    >out.tsv 2>err.txt) || fail "support: the command-line runs failed"
same_folders "$s" "$c" support
grep -q "Corvalis_nigrans:[0-9.]*\[&se=[0-9.]*,conf=[0-9.]*\]" "$c/CYTB120002.nwk" ||
  fail "support: the twin's OTUs lost their comments: $(head -c 200 "$c/CYTB120002.nwk")"
[ "$(grep -o ")[0-9]*:[0-9.]*\[&se=[0-9.]*,conf=[0-9.]*,boot=[0-9]*\]" "$c/CYTB120002.nwk" |
  wc -l)" -eq 9 ] || fail "support: not every interior branch carries its support"
[ -s "$c/CYTB120002.con.nwk" ] || fail "support: no consensus written"
for t in 1 3; do
  mkdir -p "$WORK/support/threads$t" && cp "$c/CYTB12.SET" "$c/CYTB12.ME" "$WORK/support/threads$t/"
  (cd "$WORK/support/threads$t" &&
    fenlak -q -j support --replications=500 --threads=$t CYTB12.SET >/dev/null 2>&1) ||
    fail "support: --threads=$t failed"
done
mkdir -p "$WORK/support/every" && cp "$c/CYTB12.SET" "$c/CYTB12.ME" "$WORK/support/every/"
(cd "$WORK/support/every" && fenlak -q -j support --replications=500 CYTB12.SET >/dev/null 2>&1) ||
  fail "support: every thread failed"
same_folders "$WORK/support/threads1" "$WORK/support/threads3" "support threads 1 and 3"
same_folders "$WORK/support/threads1" "$WORK/support/every" "support threads 1 and every"
# A dot in a folder's name never cuts the twin's or the consensus' name.
d="$WORK/support/run.v2"
mkdir -p "$d" && cp "$c/CYTB12.SET" "$c/CYTB12.ME" "$d/"
(cd "$WORK/support" && fenlak -q -j support --replications=100 run.v2/CYTB12.SET >/dev/null 2>&1) ||
  fail "support: the run in a dotted folder failed"
t=$(cd "$d" && ls ./*.tre) && [ -s "$d/${t%.tre}.nwk" ] && [ -s "$d/${t%.tre}.con.nwk" ] ||
  fail "support: no twin or consensus beside $d/$t: $(ls "$WORK/support")"
# Each replication's tree searched: the same bytes on 1, 3 and every thread,
# and the summary line names the replications in its kind.
for t in 1 3 every; do
  r="$WORK/support/search$t" && mkdir -p "$r" && cp "$c/CYTB12.SET" "$c/CYTB12.ME" "$r/"
  th=(--threads=$t) && [ $t = every ] && th=()
  (cd "$r" && fenlak -q -j support --replications=100 --per-replication=search --seed=9 \
    "${th[@]}" CYTB12.SET >out.tsv 2>err.txt) || fail "support search: --threads=$t failed"
done
# The screen asks it after the number of replications.
r="$WORK/support/search_screen" && mkdir -p "$r" && cp "$c/CYTB12.SET" "$c/CYTB12.ME" "$r/"
(cd "$r" && printf '%s\n' "$OPEN B Enter Enter n Up Enter Down Enter Esc Enter" >keys.txt &&
  fenlak --keys=keys.txt >/dev/null 2>&1 && mkdir ../search_command && cp CYTB12.SET CYTB12.ME ../search_command/ &&
  cd ../search_command && fenlak -q -j support --replications=500 --per-replication=search CYTB12.SET >/dev/null 2>&1) ||
  fail "support search: the screen's or the command's run failed"
same_folders "$r" "$WORK/support/search_command" "support search, screen and command"
same_folders "$WORK/support/search1" "$WORK/support/search3" "support search threads 1 and 3"
same_folders "$WORK/support/search1" "$WORK/support/searchevery" "support search threads 1 and every"
awk -F'\t' 'NR == 2 && ($3 != "temporary ME; support from 100 replications (searched NJ trees), seed 9" ||
  NF != 17 || $4 != "6") { print; bad = 1 } END { exit bad || NR != 2 }' "$WORK/support/search1/out.tsv" ||
  fail "support search: the summary line: $(cat "$WORK/support/search1/out.tsv")"
grep -q "	temporary ME; support from 500 replications (NJ trees), seed 562	" "$c/CYTB12.tsv" ||
  fail "support: the table's line does not name the replications: $(cat "$c/CYTB12.tsv")"
grep -q "	temporary ME	" "$c/CYTB12.tsv" || fail "support: the search's lines lost their kind"
# With no ME tree saved the job says so and writes nothing.
n="$WORK/support/none" && mkdir -p "$n" && cp "$EXAMPLES/CYTB12.SET" "$n/"
(cd "$n" && fenlak -q -j support CYTB12.SET >/dev/null 2>"$n/err.log") &&
  fail "support without an ME tree ended with 0"
grep -q "There is no ME tree saved" "$n/err.log" || fail "support without an ME tree: $(cat "$n/err.log")"
ls "$n" | grep -q '\.nwk$' && fail "support without an ME tree wrote a Newick file"

# A given tree against the saved ME tree, both ways: rooted, its names in
# other cases and with blanks for underscores.
GIVEN="(((Corvalis_nigrans,'corvalis pallida'),Corvalis_minor),((ORTHEUS_VARIUS,Ortheus_longipes),\
((Mirandia_alba,Mirandia_rufa)[a comment],((Pelidon_gracilis,Pelidon_major),\
((Sarvena_ocellata:0.1,Sarvena_montana:0.2)95,Tamrix_obscura)))));"
s="$WORK/user_tree/screen" c="$WORK/user_tree/command"
mkdir -p "$s" "$c" && cp "$WORK/last_me/command/CYTB12.SET" "$WORK/last_me/command/CYTB12.ME" "$s/" &&
  cp "$s/CYTB12.SET" "$s/CYTB12.ME" "$c/" && printf '%s\n' "$GIVEN" >"$s/given.nwk" &&
  cp "$s/given.nwk" "$c/"
(cd "$s" && printf '%s\n' "$OPEN T Enter Down Enter Enter y n Enter Esc Enter" >keys.txt &&
  fenlak --keys=keys.txt >/dev/null 2>&1) || fail "user-tree: the screen's run failed"
(cd "$c" && fenlak -q -j user-tree --tree=given.nwk CYTB12.SET >out.tsv 2>err.txt) ||
  fail "user-tree: the command-line run failed: $(cat "$c/err.txt")"
same_folders "$s" "$c" user_tree
grep -q "^CYTB120000.tre	0000	candidate	7	JC69	.*	[0-9.]*	[0-9.]*	[0-9.]*	\(yes\|no\)	[0-9]*	0	" \
  "$c/out.tsv" || fail "user-tree: no candidate line of job 7: $(cat "$c/out.tsv")"
grep -aq "^Topological distance = [1-9][0-9]* " "$c/CYTB120000.tre" ||
  fail "user-tree: the report gives no distance to the ME tree"
grep -q "D = .*, sD = " "$c/err.txt" || fail "user-tree: the result is not told: $(cat "$c/err.txt")"
# The ME tree's own twin against it: D = 0, not significant.
me=$(awk -F'\t' '$3 == "temporary ME" { r = $1 } END { print r }' "$WORK/last_me/command/CYTB12.tsv")
(cd "$WORK/last_me/command" &&
  fenlak -q -j user-tree --tree="${me%.tre}.nwk" --keep-reports CYTB12.SET >given.tsv 2>/dev/null) ||
  fail "user-tree: the ME tree's twin was not taken"
[ "$(tail -1 "$WORK/last_me/command/given.tsv" | cut -f11,12,13,14,15)" = "$(printf '0.000000\t0.000000\t0.000000\tno\t0')" ] ||
  fail "user-tree: the ME tree against itself: $(tail -1 "$WORK/last_me/command/given.tsv")"
# A tree that does not fit: status 1, the names told, no report.
printf '((Corvalis_nigrans,Homo),Corvalis_minor,Tamrix_obscura);\n' >"$c/bad.nwk"
(cd "$c" && fenlak -q -j user-tree --tree=bad.nwk --keep-reports CYTB12.SET >/dev/null 2>bad.err) &&
  fail "user-tree: a tree of other names ended with 0"
grep -q "Not in the data set: Homo" "$c/bad.err" && grep -q "Missing from the tree: Corvalis_pallida" "$c/bad.err" ||
  fail "user-tree: the refusal does not list the names: $(cat "$c/bad.err")"
[ -e "$c/CYTB120001.tre" ] && fail "user-tree: a refused tree was reported"
(cd "$c" && fenlak -q -j user-tree --tree=none.nwk CYTB12.SET >/dev/null 2>none.err) &&
  fail "user-tree: a missing tree file ended with 0"
grep -q "none.nwk: cannot open it" "$c/none.err" || fail "user-tree: missing file: $(cat "$c/none.err")"

# --keep-reports numbers the new reports after the old ones.
k="$WORK/keep" && mkdir -p "$k" && cp "$EXAMPLES/CYTB12.SET" "$k/"
(cd "$k" && fenlak -q CYTB12.SET >/dev/null && cp CYTB120000.tre first.tre && fenlak -q --keep-reports CYTB12.SET >/dev/null) ||
  fail "keep: the runs failed"
[ -f "$k/CYTB120001.tre" ] && vx_first_difference "$k/CYTB120000.tre" "$k/first.tre" ||
  fail "keep: the old report is not kept or the new one not numbered after it"

# Usage errors: status 2, a message naming what is wrong, no file written.
u="$WORK/usage" && mkdir -p "$u" && cp "$EXAMPLES/CYTB12.SET" "$EXAMPLES/TEST8.DIS" "$u/"
usage_case() {
  local expect=$1
  shift
  local err st
  err=$(cd "$u" && fenlak "$@" 2>&1 >/dev/null)
  st=$?
  [ $st -eq 2 ] || fail "fenlak $*: status $st, not 2"
  grep -q -- "$expect" <<<"$err" || fail "fenlak $*: says '$err', not '$expect'"
}
usage_case "unknown option --bogus" --bogus CYTB12.SET
usage_case "--job=tree: expected nj, search" --job=tree CYTB12.SET
usage_case "--correction=tn: expected p, poisson" -c tn CYTB12.SET
usage_case "--gamma=-1: expected a positive number" -c gamma --gamma=-1 CYTB12.SET
usage_case "--correction=gamma needs --gamma=A" -c gamma CYTB12.SET
usage_case "--correction=tn93-gamma needs --gamma=A" -c tn93-gamma CYTB12.SET
usage_case "--correction=tn93 applies to nucleotides only" -c tn93 -t protein CYTB12.SET
usage_case "--significance=0.5: expected 0.80, 0.90, 0.95 or 0.99" -j alternatives --significance=0.5 CYTB12.SET
usage_case "--replications=7: expected 0, 500" --replications=7 CYTB12.SET
usage_case "--replications=500000: expected 100, 500, 1000, 5000 or 10000 (job support)" \
  -j support --replications=500000 CYTB12.SET
usage_case "--replications=100: expected 0, 500" --replications=100 CYTB12.SET
usage_case "--per-replication=tree: expected nj" -j support --per-replication=tree CYTB12.SET
usage_case "--job=user-tree needs --tree=FILE" -j user-tree CYTB12.SET
usage_case "--tree applies to --job=user-tree only" --tree=given.nwk CYTB12.SET
usage_case "--scale=3: expected" --scale=3 CYTB12.SET
usage_case "--seed=0: expected 1 ... 32767" --seed=0 CYTB12.SET
usage_case "--threads=0: expected 1 ... 1024" --threads=0 CYTB12.SET
usage_case "option --job needs a value" CYTB12.SET --job
usage_case "no data file given" -j nj
usage_case "one data file at a time" CYTB12.SET TEST8.DIS
usage_case "is a distance matrix: only --job=nj or --job=search apply" -j last-me TEST8.DIS
[ "$(cd "$u" && ls | sort | tr '\n' ' ')" = "CYTB12.SET TEST8.DIS " ] || fail "usage errors wrote files"

# Refused input: status 1, the file named, nothing written.
r="$WORK/refused" && mkdir -p "$r"
printf 'T\n3, 0,\nA\nB\nC\n 0.1,\n 0.2, 0.3,\n' >"$r/THREE.DIS"
printf 'not an alignment\n' >"$r/junk.fasta"
refused_case() {
  local file=$1 expect=$2 err st before after
  before=$(cd "$r" && ls | sort)
  err=$(cd "$r" && fenlak -q "$file" 2>&1 >/dev/null)
  st=$?
  after=$(cd "$r" && ls | sort)
  [ $st -eq 1 ] || fail "fenlak $file: status $st, not 1"
  grep -q -- "$expect" <<<"$err" || fail "fenlak $file: says '$err', not '$expect'"
  [ "$before" = "$after" ] || fail "fenlak $file: files changed: $(diff <(echo "$before") <(echo "$after"))"
}
refused_case missing.SET "missing.SET: cannot open it"
refused_case THREE.DIS "THREE.DIS: .*fewer than four"
refused_case junk.fasta "junk.fasta: .*invert"

# SIGINT after the first adoptions: status 130, every report whole.
g="$WORK/interrupt" && mkdir -p "$g"
# Points in six dimensions: a matrix whose search adopts many trees.
awk 'BEGIN { srand(5); n = 150; print "random points"; print n ", 0,"
  for (i = 1; i <= n; i++) { print "otu" i; for (k = 1; k <= 6; k++) x[i, k] = rand() }
  for (i = 2; i <= n; i++) { line = ""
    for (j = 1; j < i; j++) { s = 0; for (k = 1; k <= 6; k++) s += (x[i, k] - x[j, k]) ^ 2
      line = line sprintf(" %f,", sqrt(s)) }
    print line } }' >"$g/PTS.DIS"
(cd "$g" && exec fenlak -q -j search PTS.DIS >out.tsv 2>err.txt) &
pid=$!
for _ in $(seq 1 600); do
  [ -f "$g/PTS0002.tre" ] && break
  sleep 0.05
done
kill -INT $pid
wait $pid
st=$?
[ $st -eq 130 ] || fail "interrupt: status $st, not 130"
lines=$(for f in "$g"/PTS*.tre; do grep -c '' "$f"; done | sort -u)
[ "$(wc -l <<<"$lines")" -eq 1 ] || fail "interrupt: reports of different lengths: $lines"
for f in "$g"/PTS*.tre; do
  [ "$(tail -c 2 "$f" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "interrupt: $f is cut"
done

# Progress on a terminal: one line redrawn in place (tmux as the terminal).
if command -v tmux >/dev/null; then
  m="$WORK/tty" && mkdir -p "$m" && cp "$g/PTS.DIS" "$m/"
  sock="vx_batch_$$"
  tmux -L "$sock" new-session -d -x 120 -y 20 \
    "cd '$m' && PATH='$BIN':\$PATH fenlak -j search PTS.DIS >out.tsv; echo \"status \$?\" >done.txt; sleep 30"
  for _ in $(seq 1 1200); do
    [ -f "$m/done.txt" ] && break
    sleep 0.05
  done
  pane=$(tmux -L "$sock" capture-pane -p)
  tmux -L "$sock" kill-server
  grep -q "status 0" "$m/done.txt" || fail "tty: the run did not end well: $(cat "$m/done.txt")"
  [ "$(grep -c '^fenlak: ' <<<"$pane")" -eq 1 ] || fail "tty: not one line redrawn in place:\n$pane"
  grep -q '^fenlak: .*adopted, S = ' <<<"$pane" || fail "tty: the line lacks the adoptions and S:\n$pane"
else
  fail "tmux is missing: the terminal form of the progress line is not tested"
fi

# Standard output: the summary table's header and this run's lines, as TSV.
t="$WORK/tsv" && mkdir -p "$t" && cp "$EXAMPLES/CYTB12.SET" "$t/"
(cd "$t" && fenlak -q -j search --strategy=neighbourhoods CYTB12.SET >out.tsv) || fail "tsv: the run failed"
vx_first_difference "$t/out.tsv" "$t/CYTB12.tsv" || fail "tsv: standard output is not the summary table"
awk -F'\t' 'NR == 1 && ($1 != "report" || $NF != "date_time") { bad = "header: " $0 }
  NR > 1 && NF != 17 { bad = "line " NR " has " NF " columns" }
  NR > 1 && $1 !~ /^CYTB12[0-9][0-9][0-9][0-9]\.tre$/ { bad = "line " NR ": " $1 }
  END { if (NR < 3) bad = "only " NR " lines"; if (bad) { print bad; exit 1 } }' "$t/out.tsv" ||
  fail "tsv: standard output does not parse as the documented columns"
(cd "$t" && fenlak -q --keep-reports CYTB12.SET >again.tsv) || fail "tsv: the second run failed"
[ "$(grep -c '' "$t/again.tsv")" -eq 2 ] || fail "tsv: a run prints only its own reports' lines"

# praxol --newick writes for an old report the twin that fenlak writes now.
w="$WORK/twin" && mkdir -p "$w" && cp "$WORK/nj/command/CYTB120000.tre" "$w/"
(cd "$w" && praxol --newick CYTB120000.tre >/dev/null) || fail "praxol --newick failed"
vx_first_difference "$w/CYTB120000.nwk" "$WORK/nj/command/CYTB120000.nwk" || fail "praxol's twin is not fenlak's"
printf 'junk\r\n' >"$w/JUNK0000.tre"
err=$(cd "$w" && praxol --newick JUNK0000.tre 2>&1)
[ $? -eq 1 ] && grep -q "JUNK0000.tre: Data format of the input file is wrong" <<<"$err" ||
  fail "praxol --newick on a malformed report: $err"
[ -f "$w/JUNK0000.nwk" ] && fail "praxol --newick wrote a twin for a malformed report"

# A report that cannot be written: status 1 and the file named.
x="$WORK/unwritable" && mkdir -p "$x/CYTB120000.tre" && cp "$EXAMPLES/CYTB12.SET" "$x/"
err=$(cd "$x" && fenlak -q CYTB12.SET 2>&1 >/dev/null)
st=$?
[ $st -eq 1 ] || fail "unwritable: status $st, not 1"
grep -q "CYTB120000.tre" <<<"$err" || fail "unwritable: the report is not named: $err"

# A second run in a folder that a run works in: status 1, nothing touched.
b="$WORK/busy" && mkdir -p "$b" && cp "$g/PTS.DIS" "$EXAMPLES/CYTB12.SET" "$b/"
(cd "$b" && exec fenlak -q -j search PTS.DIS >/dev/null 2>&1) &
pid=$!
for _ in $(seq 1 200); do
  [ -f "$b/PTS0000.tre" ] && break
  sleep 0.05
done
err=$(cd "$b" && fenlak -q CYTB12.SET 2>&1 >/dev/null)
st=$?
kill -INT $pid
wait $pid
[ $st -eq 1 ] || fail "busy: status $st, not 1"
grep -q "Another fenlak run works in the folder" <<<"$err" || fail "busy: says '$err'"
ls "$b" | grep -q '^CYTB12[0-9]' && fail "busy: the second run wrote reports"

# --help and --version on standard output, status 0.
help=$(fenlak --help) || fail "--help did not exit 0"
for opt in --job --correction --gamma --type --gaps --variances --significance --save= --strategy \
  --replications --scale --seed --start --save-matrix --keep-reports --threads --quiet --help --version; do
  grep -q -- "$opt" <<<"$help" || fail "--help does not name $opt"
done
fenlak --version | grep -q "fenlak" || fail "--version"

# Progress: plain lines when standard error is a file.
p="$WORK/progress" && mkdir -p "$p" && cp "$EXAMPLES/CYTB12.SET" "$p/"
(cd "$p" && fenlak -j search --strategy=neighbourhoods CYTB12.SET >/dev/null 2>err.txt) || fail "progress run"
grep -q "^fenlak: distance-4 pass .* of .* trees" "$p/err.txt" || fail "no plain progress line: $(cat "$p/err.txt")"
grep -q $'\r' "$p/err.txt" && fail "progress redrawn in place although standard error is a file"

# Saturated pairs: the screen's warning box is told on standard error in one
# line and the run goes on to its report (it used to wait for a key).
t="$WORK/saturated" && mkdir -p "$t"
printf '%s\n' '>a' ACGTACGTACGTACGTACGT '>b' ACGTACGTACGTACGTACGA '>c' TGCATGCATGCATGCATGCA \
  '>d' ACGTACGAACGTACGTACGT '>e' CATGCATGGTACCATGACGT >"$t/sat.fas"
(cd "$t" && fenlak -q sat.fas >out.tsv 2>err.txt)
status=$?
[ $status -eq 0 ] || fail "saturated: status $status: $(cat "$t/err.txt")"
grep -q "^fenlak: sat.fas: [0-9]* pairs\? saturated or without comparable sites under .*: distance set to 1.0. " \
  "$t/err.txt" || fail "saturated: no one-line warning: $(cat "$t/err.txt")"
[ -f "$t/sat0000.tre" ] || fail "saturated: no report"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all batch cases passed"
