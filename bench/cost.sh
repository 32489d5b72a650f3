#!/usr/bin/env bash
# What the game costs on a handheld's core: the game and the bare loop
# (floor.c) on an emulated handheld, with QEMU counting instructions
# (-icount shift=SHIFT: each instruction takes 2^SHIFT ns of the guest's
# clock, a core retiring 1000/2^SHIFT million instructions a second). The
# init's meter (tests/emulated/meter.h) gives the share of the processor
# each takes, over periods of PERIOD guest seconds: nothing running; the
# bare loop; the game's title; a game with the cursor moving; a ball moved
# (the path, the new balls, then the game at rest).
#   cost.sh mips CPU KERNEL OPK_DIR SCREEN_READ FLOOR SHIFT PERIOD
#     the MIPS handheld (tests/opk/machine.sh) on processor CPU, the OPK's
#     game and the bare loop on the framebuffer console
#   cost.sh arm PORT_DIR KERNEL_DIR FIRMWARE_DIR INIT SCREEN_READ FLOOR SHIFT PERIOD
#     the ARM64 handheld (tests/port/machine.sh), a Cortex-A53 with a
#     960x544 panel, the port's game and the bare loop started by the
#     port's launch script, through sdl12-compat, SDL2 and GLES2
# prints one line: the processor and SHIFT, then for the bare loop, the
# title, the cursor and the move their share of the processor (per cent),
# then the cursor's key presses per guest second, then for the same four
# on MIPS the passes of the program's loop per guest second (the frames
# it shows), on ARM the share that went to Mesa's rasterizer (per cent of
# the processor), which draws what a device's GPU would, and the scenes
# it drew per guest second (the frames shown).
# scripts/bench mips and scripts/bench arm run it.
set -u
machine=$1
shift
work=$(mktemp -d)
case $machine in
  mips)
    cpu=$1 kernel=$2 dir=$(readlink -f "$3") reader=$4 floor=$5 shift=$6 period=$7
    . "$(dirname "$0")/../tests/opk/machine.sh"
    ;;
  arm)
    cpu=cortex-a53 port=$(readlink -f "$1") images="$2 $3" init=$4 reader=$5 floor=$6 shift=$7 period=$8
    . "$(dirname "$0")/../tests/port/machine.sh"
    ;;
  *) echo "usage: cost.sh mips|arm ..." >&2; exit 2 ;;
esac
. "$(dirname "$0")/../tests/emulated/meter.sh"
trap '[ -n "$qemu_pid" ] && kill -9 $qemu_pid 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP
fail() { echo "cost.sh: $cpu: $1" >&2; lines | tail -n 20 >&2; exit 1; }

control=$work/control.sock
case $machine in
  mips)
    machine_root opk || fail "the init did not build"
    cp "$floor" "$root/pelmora/floor"
    # The Malta kernel measures its timer's rate against the real-time
    # clock: on the host's clock (QEMU's default) the guest's clock ran
    # dozens of times too fast under -icount; on the guest's own
    # (clock=vm) they agree.
    machine_boot "$cpu" "$kernel" "loglevel=1 video=cirrusfb:480x272M-16@60 pelmora.meter=$period" -vga cirrus \
      -icount "shift=$shift" -rtc clock=vm -serial "unix:$control,server,nowait"
    ;;
  arm)
    # A panel of twice the game's size: the screen reads as on the
    # MIPS handheld's.
    machine_root 960 544
    # The bare loop, started as the game is, by the launch script.
    cp "$floor" "$ports/pelmora/floor"
    sed 's|^\./pelmora$|./floor|; s|"pelmora" -c|"floor" -c|' "$ports/Pelmora.sh" >"$ports/Floor.sh"
    machine_boot 960 544 "pelmora.meter=$period" -icount "shift=$shift" -rtc clock=vm -device virtio-serial-pci \
      -chardev "socket,id=meter,path=$control,server=on,wait=off" -device virtconsole,chardev=meter
    ;;
esac
presses=0
cursor_step() { press right; presses=$((presses + 1)); }
cell() { awk -v x="$1" -v y="$2" "$board_row"' { if (row++ == y) print substr($0, x + 1, 1) }' "$work/read"; }
# Where the cursor stands once keys already typed have all arrived: the
# same in two screens a second apart (a busy game takes a while).
cursor_still() {
  local before= now end=$((SECONDS + 60))
  while [ $SECONDS -le $end ]; do
    shot && now=$(sed -n 's/^cursor \([0-8] [0-8]\)$/\1/p' "$work/read")
    [ -n "$now" ] && [ "$now" = "$before" ] && { echo "$now"; return 0; }
    before=$now
    sleep 1
  done
  return 1
}
# Moves the cursor from where the screen shows it to cell $1 $2.
cursor_to() {
  local at cx cy i
  at=$(cursor_still) || fail "no cursor to move"
  read -r cx cy <<<"$at"
  for i in $(seq $((($1 - cx + 9) % 9))); do press right; done
  for i in $(seq $((($2 - cy + 9) % 9))); do press down; done
  screen_until "$(cursor_at "$1" "$2")" 30 || { cat "$work/read" >&2; fail "the cursor did not reach $1 $2"; }
}

said PELMORA-METER 600 || fail "the meter did not start"
measure
base=$(rate)

# Starts program $1 (the init's letter), its run $2, and waits for the
# title picture; ends run $1 with status 0.
start() { ask "$1"; said "PELMORA-START $2" 30 && screen_until "$title" 300 || fail "run $2 shows no title picture"; }
stop() { ask k; said "PELMORA-STATUS $1 0" 60 || fail "run $1 did not end with 0"; }
# What the init told of the program in the last period, appended to
# $more: on MIPS its loop's passes a second (it waits once in each), on
# ARM the share of the processor that Mesa's rasterizer took (the init
# parts the program's time between its threads) and its scenes a second.
more=
program_figures() {
  local told
  case $machine in
    mips)
      told=$(lines | sed -n "s/^PELMORA-LOOPS $periods //p")
      [[ "$told" =~ ^[0-9]+$ ]] || fail "period $periods's loops read \"$told\""
      more+=" $(awk -v w="$told" -v n="$ns" 'BEGIN { printf "%.1f", w / (n / 1e9) }')"
      ;;
    arm)
      told=$(lines | sed -n "s/^PELMORA-THREADS $periods //p")
      [[ "$told" =~ ^[0-9]+\ [0-9]+\ [0-9]+$ ]] || fail "period $periods's threads read \"$told\""
      more+=" $(awk -v t="$told" -v n="$ns" 'BEGIN { split(t, f, " "); printf "%.2f %.1f", 100 * f[2] / n, f[3] / (n / 1e9) }')"
      ;;
  esac
}

start f 1
measure
floor_share=$(share)
program_figures
stop 1

start g 2
measure
title_share=$(share)
program_figures

press spc
screen_until "$dealt" 60 || fail "Space dealt no game"
measure cursor_step
cursor_share=$(share)
program_figures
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
program_figures
shot
balls=$(awk "$board_row"' { n += gsub(/[1-7]/, "") } END { print n }' "$work/read")
[ "$(cell "$tx" "$ty")" = "$colour" ] && [ "$balls" = 6 ] ||
  fail "the ball did not move to $tx $ty with three new balls (board holds $balls)"

stop 2
ask o
said PELMORA-DONE 30 && machine_off 60 || fail "the machine did not power off"
echo "$cpu $shift $floor_share $title_share $cursor_share $move_share $keys_per_second$more"
