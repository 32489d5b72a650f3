#!/usr/bin/env bash
# What the game costs on a MIPS core: the OPK's game and the bare loop
# (floor.c) on the emulated handheld (tests/opk/machine.sh), with QEMU
# counting instructions (-icount shift=SHIFT: each instruction takes 2^SHIFT
# ns of the guest's clock, a core retiring 1000/2^SHIFT million
# instructions a second). Our init's meter (init.c, MeterRun) gives the
# share of the processor each takes, over periods of PERIOD guest seconds:
# nothing running; the bare loop; the game's title; a game with the cursor
# moving; a ball moved (the path, the new balls, then the game at rest).
#   mips_cost.sh CPU KERNEL OPK_DIR SCREEN_READ FLOOR SHIFT PERIOD
# prints one line: CPU SHIFT, then for the bare loop, the title, the cursor
# and the move their share of the processor (per cent), then the cursor's
# key presses per guest second. scripts/bench mips runs it.
set -u
cpu=$1 kernel=$2 dir=$(readlink -f "$3") reader=$4 floor=$5 shift=$6 period=$7
work=$(mktemp -d)
. "$(dirname "$0")/../tests/opk/machine.sh"
trap '[ -n "$qemu_pid" ] && kill -9 $qemu_pid 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP
fail() { echo "mips_cost.sh: $cpu: $1" >&2; lines | tail -n 20 >&2; exit 1; }

machine_root opk || fail "the init did not build"
cp "$floor" "$root/pelmora/floor"
control=$work/control.sock
# The Malta kernel measures its timer's rate against the real-time clock:
# on the host's clock (QEMU's default) the guest's clock ran dozens of
# times too fast under -icount; on the guest's own (clock=vm) they agree.
machine_boot "$cpu" "$kernel" "loglevel=1 video=cirrusfb:480x272M-16@60 pelmora.meter=$period" -vga cirrus \
  -icount "shift=$shift" -rtc clock=vm -serial "unix:$control,server,nowait"
ask() { printf %s "$1" | timeout 10 socat -t 2 - "UNIX-CONNECT:$control" >/dev/null 2>&1; }
# One period measured while the function $1 (or nothing) runs every tenth
# of a second; sets loops and ns. Under -icount the guest's seconds may be
# longer than the host's: the wait is bounded at twenty times the period.
periods=0 presses=0
measure() {
  periods=$((periods + 1))
  ask p
  said "PELMORA-PERIOD-BEGIN $periods" 30 || fail "period $periods did not begin"
  local end=$((SECONDS + 20 * period + 30)) result
  while [ $SECONDS -le $end ]; do
    result=$(lines | sed -n "s/^PELMORA-PERIOD $periods //p")
    if [ -n "$result" ]; then
      read -r loops ns <<<"$result"
      # Whole numbers, over the period asked for and a little more.
      [[ "$loops $ns" =~ ^[0-9]+\ [0-9]+$ ]] && [ "$ns" -ge $((period * 1000000000)) ] &&
        [ "$ns" -le $((period * 1100000000)) ] || fail "period $periods reads \"$result\""
      return 0
    fi
    [ -n "${1:-}" ] && "$1"
    sleep 0.1
  done
  fail "period $periods did not end"
}
cursor_step() { press right; presses=$((presses + 1)); }
rate() { awk -v l="$loops" -v n="$ns" 'BEGIN { printf "%.9f", l / n }'; }
share() { awk -v r="$(rate)" -v b="$base" 'BEGIN { printf "%.2f", 100 * (1 - r / b) }'; }
cell() { awk -v x="$1" -v y="$2" "$board_row"' { if (row++ == y) print substr($0, x + 1, 1) }' "$work/read"; }
# Moves the cursor from where the screen shows it to cell $1 $2.
cursor_to() {
  local at cx cy i
  shot && at=$(sed -n 's/^cursor //p' "$work/read") || fail "no cursor to move"
  read -r cx cy <<<"$at"
  for i in $(seq $((($1 - cx + 9) % 9))); do press right; done
  for i in $(seq $((($2 - cy + 9) % 9))); do press down; done
  screen_until "$(cursor_at "$1" "$2")" 30 || { cat "$work/read" >&2; fail "the cursor did not reach $1 $2"; }
}

said PELMORA-METER 180 || fail "the meter did not start"
measure
base=$(rate)

# Starts program $1 (the init's letter), its run $2, and waits for the
# title picture; ends run $1 with status 0.
start() { ask "$1"; said "PELMORA-START $2" 30 && screen_until "$title" 120 || fail "run $2 shows no title picture"; }
stop() { ask k; said "PELMORA-STATUS $1 0" 60 || fail "run $1 did not end with 0"; }

start f 1
measure
floor_share=$(share)
stop 1

start g 2
measure
title_share=$(share)

press spc
screen_until "$dealt" 60 || fail "Space dealt no game"
measure cursor_step
cursor_share=$(share)
keys_per_second=$(awk -v k="$presses" -v n="$ns" 'BEGIN { printf "%.1f", k / (n / 1e9) }')

# A ball moved to the farthest cell from it, on the dealt board's few balls:
# the way is open.
shot
read -r bx by tx ty < <(awk "$board_row"' {
    for (x = 0; x < 9; x++) if (substr($0, x + 1, 1) ~ /[1-7]/ && !found) { bx = x; by = row + 0; found = 1 }
    board[row++] = $0 }
  END { best = -1
    for (y = 0; y < 9; y++) for (x = 0; x < 9; x++) if (substr(board[y], x + 1, 1) == ".") {
      d = (x - bx) ^ 2 + (y - by) ^ 2; if (d > best) { best = d; tx = x; ty = y } }
    print bx, by, tx, ty }' "$work/read")
colour=$(cell "$bx" "$by")
cursor_to "$bx" "$by"
press spc
cursor_to "$tx" "$ty"
moved=
move_once() { [ -z "$moved" ] && press spc && moved=1; }
measure move_once
move_share=$(share)
shot
balls=$(awk "$board_row"' { n += gsub(/[1-7]/, "") } END { print n }' "$work/read")
[ "$(cell "$tx" "$ty")" = "$colour" ] && [ "$balls" = 6 ] ||
  fail "the ball did not move to $tx $ty with three new balls (board holds $balls)"

stop 2
ask o
said PELMORA-DONE 30 && machine_off 60 || fail "the machine did not power off"
echo "$cpu $shift $floor_share $title_share $cursor_share $move_share $keys_per_second"
