#!/usr/bin/env bash
# The terminal back end in a real terminal (tmux): colours and box drawing,
# a key, Esc, Shift+Right, a mouse click in the protocol the TERM entry names
# (and switched on), one in the other protocol, no processor time while idle,
# input dropped while the terminal is too small, children and commands, and
# the screen the program painted last kept after its end.
# Usage: platform_tmux.sh PROBE TERM
set -u
export LC_ALL=C.UTF-8
probe="$1"
term="$2"
if ! command -v tmux >/dev/null; then
  echo "FAIL: tmux is not installed; the terminal back end cannot be tested" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/plat_tmux.XXXXXX")
sock="plat_$$_${term//[^a-z0-9]/_}"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"' EXIT
failures=0
fail() {
  echo "FAIL [$term]: $*"
  failures=$((failures + 1))
}
screen_text() { tm capture-pane -p -t t; }
# wait_for TEXT: up to 5 s for TEXT to show in the pane.
wait_for() {
  for _ in $(seq 50); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "never showed [$1]; the pane holds:"
  screen_text
  return 1
}

# The probe runs under a shell that stays, so the pane shows what the probe
# left and where the cursor was at its end, and the terminal modes after it.
# A session of its own keeps the server alive while the probe's session is
# replaced (a server that exits with its last session races the next start).
start_probe() {
  local args="$*"
  tm has-session -t keep 2>/dev/null || tm new-session -d -s keep -x 100 -y 30 "sleep 600"
  tm kill-session -t t 2>/dev/null
  rm -f "$work/pid"
  tm new-session -d -s t -x 100 -y 30 \
    "trap : INT; sh -c 'echo \$\$ >$work/pid; exec env TERM=$term $probe $args'; echo EXITED \$?; stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo; echo MODES-SHOWN; sleep 60" \; \
    set-option -g escape-time 0
}
# wait_exit CODE: the probe's end, and the shell's report of the modes after
# it (printed a moment later than the exit status).
wait_exit() { wait_for "EXITED ${1:-}" && wait_for "MODES-SHOWN"; }

start_probe
wait_for "platform probe" || exit 1
wait_for "mouse: yes"

# Box drawing in bright yellow on blue, the shaded row in white on red.
colours=$(tm capture-pane -e -p -t t)
grep -q $'\e\\[93m\e\\[44m╔════' <<<"$colours" || grep -q $'\e\\[1m.*\e\\[33m\e\\[44m╔' <<<"$colours" ||
  fail "no bright yellow on blue box corner in: $(grep '╔' <<<"$colours" | cat -v)"
grep -q $'\e\\[97m\e\\[41m▒▒▒' <<<"$colours" || fail "no bright white on red shading"
screen_text | grep -qF "║ PROBE ± • ↑↓→← ▼ ► ║" || fail "CP437 glyphs wrong: $(screen_text | grep PROBE)"

tm send-keys -t t x
wait_for "#1 key ch=78 scan=2D flags=00"
tm send-keys -t t Escape
wait_for "#2 key ch=1B scan=01 flags=00"
tm send-keys -t t S-Right
wait_for "#3 key ch=00 scan=4D flags=02"

# A click at column 5, row 3 (0-based), in the protocol ncurses expects for
# this TERM: SGR (1006) for xterm's entry, the X10 bytes for tmux's own.
if command -v infocmp >/dev/null; then
  sgr=$(infocmp -1 "$term" | grep -c 'kmous=\\E\[<')
else
  case "$term" in xterm*) sgr=1 ;; *) sgr=0 ;; esac
fi
# The program must have switched that protocol on, and only that one.
if [ "$sgr" -gt 0 ]; then
  want_sgr_flag=1
  press=$'\e[<0;6;4M' release=$'\e[<0;6;4m' motion=$'\e[<35;10;8M'
  other_press=$'\e[M"#"' other_release=$'\e[M##"'
else
  want_sgr_flag=0
  press=$'\e[M &$' release=$'\e[M#&$' motion=$'\e[MC*('
  other_press=$'\e[<2;3;2M' other_release=$'\e[<2;3;2m'
fi
sgr_flag() { tm display-message -p -t t '#{mouse_sgr_flag}'; }
[ "$(sgr_flag)" = $want_sgr_flag ] || fail "SGR mouse mode is $(sgr_flag), want $want_sgr_flag"
tm send-keys -t t -l "$press"
wait_for "#4 mouse buttons=1 col=5 row=3"
tm send-keys -t t -l "$release"
wait_for "#5 mouse buttons=0 col=5 row=3"
tm send-keys -t t -l "$motion"
wait_for "#6 mouse buttons=0 col=9 row=7"
# A right click in the other protocol (a terminal left in that mode): it is
# still the mouse, its bytes never turn into keys.
tm send-keys -t t -l "$other_press"
wait_for "#7 mouse buttons=2 col=2 row=1"
tm send-keys -t t -l "$other_release"
wait_for "#8 mouse buttons=0 col=2 row=1"

# Waiting for a key costs no processor time.
pid=$(cat "$work/pid")
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep 1.2
after=$(ticks)
[ $((after - before)) -le 2 ] || fail "idle wait used $((after - before)) clock ticks in 1.2 s"

[ "$(tm display-message -p -t t '#{alternate_on}')" = 0 ] || fail "the alternate screen is on"
[ "$(tm display-message -p -t t '#{mouse_any_flag}')" = 1 ] || fail "any-motion mouse tracking is off"

# Too small a terminal: a request to enlarge it, then on as before. What is
# typed or clicked meanwhile answers a screen nobody sees: it is dropped.
tm resize-window -t t -x 70 -y 20
wait_for "Please enlarge the terminal to 80 x 25"
tm send-keys -t t Enter z Escape S-Right
tm send-keys -t t -l "$press"
tm send-keys -t t -l "$release"
tm send-keys -t t -l "$other_press"
sleep 0.3
tm resize-window -t t -x 100 -y 30
wait_for "║ PROBE ± • ↑↓→← ▼ ► ║"
# An Esc still pending would make the q below an Alt+q.
sleep 0.5
wait_for "#8 mouse buttons=0 col=2 row=1"
tm send-keys -t t y
wait_for "#9 key ch=79 scan=15 flags=00"
# Esc with a mouse report right behind it: both are delivered. (The right
# button pressed while the terminal was too small is let go first.)
tm send-keys -t t -l "$other_release"
wait_for "#10 mouse buttons=0 col=2 row=1"
tm send-keys -t t -l $'\e'"$press"
wait_for "#12 mouse buttons=1 col=5 row=3"
tm send-keys -t t -l "$release"
wait_for "#13 mouse buttons=0 col=5 row=3"
# Esc right before the terminal shrinks: the resize is not lost. (Whether
# the Esc itself comes before the resize or is dropped as input while the
# terminal is too small depends on the machine's load, so only the resize
# and the frame drawn again afterwards are checked.)
tm send-keys -t t Escape \; resize-window -t t -x 70 -y 20
wait_for "Please enlarge the terminal to 80 x 25"
tm resize-window -t t -x 100 -y 30
wait_for "║ PROBE ± • ↑↓→← ▼ ► ║"
# An Esc still pending would make the q below an Alt+q.
sleep 0.5

# The screen stays after the end (no alternate screen), the cursor below it,
# the terminal modes and the mouse back to normal.
tm send-keys -t t q
wait_exit
[ "$(screen_text | sed -n 1,3p)" = $'probe done\nEXITED 0\nicanon echo' ] ||
  fail "want the probe's last screen, the shell below it, modes restored: $(screen_text | head -3)"
[ "$(tm display-message -p -t t '#{mouse_any_flag}')" = 0 ] || fail "mouse tracking left on"

# A program with the mouse off: reports in either form are dropped whole.
start_probe nomouse
wait_for "mouse: no" || exit 1
[ "$(tm display-message -p -t t '#{mouse_any_flag}')" = 0 ] || fail "mouse tracking on with the mouse off"
tm send-keys -t t -l "$press"
tm send-keys -t t -l "$other_press"
tm send-keys -t t x
wait_for "#1 key ch=78 scan=2D flags=00"
tm send-keys -t t q

# SIGTERM restores the terminal too.
start_probe
wait_for "platform probe" || exit 1
kill -TERM "$(cat "$work/pid")"
wait_exit 143
screen_text | grep -qx "icanon echo" || fail "terminal modes not restored after SIGTERM: $(screen_text)"
[ "$(tm display-message -p -t t '#{mouse_any_flag}')" = 0 ] || fail "mouse tracking left on after SIGTERM"

# Ctrl+C ends the program, the terminal restored.
start_probe
wait_for "platform probe" || exit 1
tm send-keys -t t C-c
wait_exit 130
screen_text | grep -qx "icanon echo" || fail "terminal modes not restored after Ctrl+C"

# Long work that never looks at the keyboard still shows its progress.
start_probe busy 2000
seen=""
for _ in $(seq 100); do
  row=$(screen_text | sed -n 3p)
  case "$row" in
    "work done"*) break ;;
    working*) case " $seen " in *" ${row// /} "*) ;; *) seen="$seen ${row// /}" ;; esac ;;
  esac
  sleep 0.05
done
[ "$(wc -w <<<"$seen")" -ge 3 ] || fail "progress shown only as [$seen] during 2 s of work"
wait_for "work done"

# A status line written right after another and then left alone during long
# work still shows, in its colours; the screen is right after the work too.
start_probe burst
wait_for "step two"
tm capture-pane -e -p -t t | grep -q $'\e\\[93m\e\\[44mstep two' ||
  fail "step two not in yellow on blue: $(tm capture-pane -e -p -t t | grep step | cat -v)"
screen_text | grep -q "burst done" && fail "the work ended before its status line showed"
wait_for "burst done"
screen_text | grep -q "^step one" || fail "after the work: $(screen_text | sed -n 3p)"
tm send-keys -t t x
wait_for "#1 key ch=78"
tm send-keys -t t q

# A child gets the terminal and gives it back; the screen is painted again,
# on the one screen there is (no alternate screen comes back with it), in
# the mouse protocol of before. What the program paints last after that is
# what stays: its cleared screen, not the frame from before its end.
start_probe run "$(dirname "$probe")/platform_probe" child
wait_for "child probe"
tm send-keys -t t k
wait_for "child status 0"
wait_for "║ PROBE ± • ↑↓→← ▼ ► ║"
[ "$(tm display-message -p -t t '#{alternate_on}')" = 0 ] || fail "the alternate screen is on after a child"
[ "$(sgr_flag)" = $want_sgr_flag ] || fail "SGR mouse mode is $(sgr_flag) after a child"
[ "$(tm display-message -p -t t '#{mouse_any_flag}')" = 1 ] || fail "any-motion tracking off after a child"
tm send-keys -t t q
wait_exit
[ "$(screen_text | sed -n 1,3p)" = $'probe done\nEXITED 0\nicanon echo' ] ||
  fail "after a child, want only the cleared screen at the end: $(screen_text | head -12)"
# The same with an ordinary command, its stderr caught, not on the terminal.
printf '#!/bin/sh\necho to stderr >&2\necho more >&2\nexit 4\n' >"$work/talk"
chmod +x "$work/talk"
start_probe command "$work/talk"
wait_for "command status 4 err [to stderr]"
screen_text | grep -q "^more" && fail "the command's stderr reached the terminal"
tm send-keys -t t q
wait_exit
[ "$(screen_text | sed -n 1,3p)" = $'probe done\nEXITED 0\nicanon echo' ] ||
  fail "after a command, want only the cleared screen at the end: $(screen_text | head -12)"
# Ctrl+C after a child: the program's own screen stays, not the child's.
start_probe run "$(dirname "$probe")/platform_probe" child
wait_for "child probe"
tm send-keys -t t k
wait_for "child status 0"
tm send-keys -t t C-c
wait_exit 130
screen_text | grep -q "child probe" && fail "Ctrl+C after a child brought back the child's screen"
screen_text | grep -q "child status 0" || fail "Ctrl+C after a child: the program's screen is gone"
# Ctrl+C in the child ends the child only.
start_probe run "$(dirname "$probe")/platform_probe" child
wait_for "child probe"
tm send-keys -t t C-c
wait_for "child status 130"
tm send-keys -t t x
wait_for "#1 key ch=78"
tm send-keys -t t q
# SIGTERM while a child runs: the child gets it too and ends first, then the
# program ends by it, the terminal restored.
printf '#!/bin/sh\ntrap "echo got >%s/child.got; exit 5" TERM\necho $$ >%s/child.pid\necho child up\nwhile :; do sleep 0.05; done\n' "$work" "$work" >"$work/stay"
chmod +x "$work/stay"
start_probe run "$work/stay"
wait_for "child up"
kill -TERM "$(cat "$work/pid")"
wait_exit 143
[ -f "$work/child.got" ] || fail "the child did not get the SIGTERM"
if kill -0 "$(cat "$work/child.pid")" 2>/dev/null; then
  fail "the child is still running"
  kill -KILL "$(cat "$work/child.pid")"
fi
screen_text | grep -qx "icanon echo" || fail "terminal modes not restored after SIGTERM with a child: $(screen_text)"
[ "$(tm display-message -p -t t '#{mouse_any_flag}')" = 0 ] || fail "mouse tracking left on after SIGTERM with a child"
# A missing program: the plain message until a key, then the screen as it was.
tm send-keys -t t q
start_probe run no_such_program_here
wait_for "Bad command or file name"
tm send-keys -t t k
wait_for "child status -1"
screen_text | grep -q "Bad command" && fail "the message stayed after the key"
tm send-keys -t t q

[ $failures -eq 0 ] || exit 1
echo "terminal back end under $term: all checks passed"
