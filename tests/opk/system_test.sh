#!/usr/bin/env bash
# The handheld's own screen path, off the device: an emulated MIPS Malta
# board (qemu-system-mipsel) boots a kernel with the Cirrus framebuffer and
# our own init (init.c), which starts the game on the first virtual
# terminal with SDL's framebuffer driver, as the firmware does. The test
# reads the screen through QEMU's monitor (screendump), types on the
# emulated keyboard (sendkey), and reads the game's exit status and the
# console's modes from the serial line.
#   system_test.sh CPU KIND OPK_DIR KERNEL SCREEN_READ MODE
# KIND: static (the static binary) or opk (the OPK's game on the musl and
# SDL libraries that scripts/opk builds, laid out as on the device). MODE:
# 480x272 (two games: keys, the title and back, the power switch),
# 640x480 (the picture whole and unskewed on a larger screen) or none (no
# framebuffer: status 255, nothing printed). PELMORA_OPK_TOOLCHAIN names
# the toolchain that builds the init.
set -u
cpu=$1 kind=$2 dir=$(readlink -f "$3") kernel=$4 reader=$5 mode=$6
toolchain=${PELMORA_OPK_TOOLCHAIN:-$HOME/.cache/pelmora-opk/toolchain}
work=$(mktemp -d)
qemu_pid=
# The machine goes with the test, however the test ends.
trap '[ -n "$qemu_pid" ] && kill -9 $qemu_pid 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP
passed=0
failures=0
name="$cpu $kind $mode"
expect() { # what, wanted, got
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name: $1: got \"$3\", expected \"$2\""
    failures=$((failures + 1))
  fi
}
finish() {
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
  exit
}

# ---- the initramfs: our init, the game, its data, and its libraries ---------
root=$work/root
mkdir -p "$root/dev" "$root/proc" "$root/pelmora"
"$toolchain/musl/bin/cc" -static -O2 -o "$root/init" "$(dirname "$0")/init.c" ||
  { echo "FAIL: $name: the init did not build"; finish; }
if [ "$kind" = opk ]; then
  cp "$dir/opk-root/pelmora" "$root/pelmora/"
  cp -r "$dir/opk-root/PelmoraData" "$root/pelmora/"
  mkdir -p "$root/lib"
  cp -L "$dir/sysroot/lib/libc.so" "$dir/sysroot/lib/libSDL-1.2.so.0" "$root/lib/"
  ln -s libc.so "$root/lib/ld-musl-mipsel.so.1"
else
  cp "$dir/pelmora-static" "$root/pelmora/pelmora"
  cp -r "$dir/pelmora-static-dir/pelmora/PelmoraData" "$root/pelmora/"
fi
(cd "$root" && find . | cpio -o -H newc --quiet >"$work/initrd.cpio")

# ---- the machine ------------------------------------------------------------
case $mode in
  480x272) video="video=cirrusfb:480x272M-16@60" vga=(-vga cirrus) runs=2 ;;
  640x480) video="video=cirrusfb:640x480M-16@60" vga=(-vga cirrus) runs=1 ;;
  none) video="" vga=(-vga none) runs=1 ;;
esac
serial=$work/serial.log
monitor=$work/monitor.sock
qemu-system-mipsel -M malta -cpu "$cpu" -m 128 -kernel "$kernel" -initrd "$work/initrd.cpio" \
  -append "console=ttyS0 quiet rdinit=/init $video pelmora.runs=$runs" "${vga[@]}" \
  -display none -nic none -no-reboot -L /usr/share/seabios \
  -serial "file:$serial" -monitor "unix:$monitor,server,nowait" &
qemu_pid=$!

# What the serial line said, in lines (it ends them with CR LF).
lines() { tr -d '\r' 2>/dev/null <"$serial"; }
# Waits up to $2 seconds for the serial line to say $1 (a line of its own).
said() {
  local i
  for i in $(seq $(($2 * 10))); do
    lines | grep -qx "$1" && return 0
    kill -0 $qemu_pid 2>/dev/null || break
    sleep 0.1
  done
  lines | grep -qx "$1"
}
monitor() { echo "$1" | socat -t 5 - "UNIX-CONNECT:$monitor" >/dev/null 2>&1; }
keys() { local k; for k in "$@"; do monitor "sendkey $k"; done; }
# The screen as read now, in $work/read.
shot() {
  rm -f "$work/screen.ppm"
  monitor "screendump $work/screen.ppm" || return 1
  "$reader" "$work/screen.ppm" "$root/pelmora/PelmoraData" >"$work/read" 2>/dev/null
}
# Waits up to $2 seconds for the screen to hold what the awk program $1
# finds in the read (exit 0).
screen_until() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -le $end ]; do
    shot && awk "$1" "$work/read" && return 0
    kill -0 $qemu_pid 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
title='/^title 1$/ { t = 1 } END { exit !t }'
dealt='length($0) == 9 && /^[.1-7?]+$/ { n += gsub(/[1-7]/, ""); q += gsub(/\?/, "") } /^queue [1-7][1-7][1-7]$/ { ok = 1 }
       END { exit !(n == 3 && q == 0 && ok) }'
cursor_at() { echo "/^cursor $1 $2\$/ { c = 1 } END { exit !c }"; }
# The console as the init saw it before and after game $1.
console_same() {
  local before after
  before=$(lines | sed -n "s/^PELMORA-CONSOLE $1 before //p")
  after=$(lines | sed -n "s/^PELMORA-CONSOLE $1 after //p")
  expect "game $1: the console after is as before ($before)" "$before" "$after"
}

# The init's lines may take a while on a loaded machine: the boot itself
# takes some seconds under emulation.
if ! said "PELMORA-START 1" 120; then
  echo "FAIL: $name: the init did not start the game"; lines | tail -n 20; failures=$((failures + 1)); finish
fi
case $mode in
  480x272)
    screen_until "$title" 60; expect "the title on the framebuffer" 0 $?
    expect "the picture at the screen's corner" "at 0 0" "$(head -n1 "$work/read")"
    keys spc
    screen_until "$dealt" 30; expect "Space deals three balls and three colours" 0 $?
    screen_until "$(cursor_at 4 4)" 10; expect "the cursor in the middle" 0 $?
    keys right
    screen_until "$(cursor_at 5 4)" 10; expect "right moves the cursor" 0 $?
    keys up up up up up
    screen_until "$(cursor_at 5 8)" 10; expect "up wraps at the top edge" 0 $?
    keys esc
    screen_until "$title" 30; expect "Escape goes back to the title" 0 $?
    keys esc
    said "PELMORA-STATUS 1 0" 30; expect "Escape on the title ends the game with 0" 0 $?
    console_same 1
    said "PELMORA-START 2" 30 && screen_until "$title" 60; expect "the second game's title" 0 $?
    keys spc
    screen_until "$dealt" 30; expect "the second game deals" 0 $?
    keys pause
    said "PELMORA-STATUS 2 0" 30; expect "the power switch ends a game with 0" 0 $?
    console_same 2
    ;;
  640x480)
    screen_until "$title" 60; expect "the title whole and unskewed on a 640x480 screen" 0 $?
    keys esc
    said "PELMORA-STATUS 1 0" 30; expect "Escape on the title ends the game with 0" 0 $?
    console_same 1
    ;;
  none)
    said "PELMORA-STATUS 1 255" 60; expect "without a framebuffer the game ends with 255" 0 $?
    printed=$(lines | sed -n '/^PELMORA-START 1$/,/^PELMORA-STATUS 1 /p' | sed '1d;$d')
    expect "and prints nothing" "" "$printed"
    ;;
esac
said "PELMORA-DONE" 30; expect "the init reports its end" 0 $?
off=no
for _ in $(seq 300); do
  if ! kill -0 $qemu_pid 2>/dev/null; then
    wait $qemu_pid && off=yes
    qemu_pid=
    break
  fi
  sleep 0.1
done
expect "the machine powers off by itself" yes $off
finish
