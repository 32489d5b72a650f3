# The emulated handheld, shared by the system tests (system_test.sh) and
# the cost bench (bench/mips_cost.sh): an emulated MIPS Malta board
# (qemu-system-mipsel) with the Cirrus framebuffer boots a kernel and an
# initramfs holding our own init (init.c), the game and its data. The
# screen is read through QEMU's monitor (screendump), keys are typed on
# the emulated keyboard (sendkey), and the init's lines arrive on the
# serial line. Sourced, after setting:
#   work      a scratch folder, removed by the caller
#   dir       the build that scripts/opk makes (build-opk/)
#   reader    the screen reader (screen_read.cpp)
# PELMORA_OPK_TOOLCHAIN names the toolchain that builds the init.
toolchain=${PELMORA_OPK_TOOLCHAIN:-$HOME/.cache/pelmora-opk/toolchain}
root=$work/root
serial=$work/serial.log
monitor=$work/monitor.sock
qemu_pid=

# The initramfs in $work/initrd.cpio: our init, and the game of KIND $1
# in /pelmora: static (the static binary) or opk (the OPK's game on the
# musl and SDL libraries that scripts/opk builds, laid out as on the
# device). Fails when the init does not build.
machine_root() {
  mkdir -p "$root/dev" "$root/proc" "$root/pelmora"
  "$toolchain/musl/bin/cc" -static -O2 -Wall -Wextra -Werror -o "$root/init" "$(dirname "${BASH_SOURCE[0]}")/init.c" || return 1
  if [ "$1" = opk ]; then
    cp "$dir/opk-root/pelmora" "$root/pelmora/"
    cp -r "$dir/opk-root/PelmoraData" "$root/pelmora/"
    mkdir -p "$root/lib"
    cp -L "$dir/sysroot/lib/libc.so" "$dir/sysroot/lib/libSDL-1.2.so.0" "$root/lib/"
    ln -s libc.so "$root/lib/ld-musl-mipsel.so.1"
  else
    cp "$dir/pelmora-static" "$root/pelmora/pelmora"
    cp -r "$dir/pelmora-static-dir/pelmora/PelmoraData" "$root/pelmora/"
  fi
}

# Boots processor $1 on kernel $2 with the kernel arguments $3, then QEMU's
# own options ($4...), in the background ($qemu_pid).
machine_boot() {
  local cpu=$1 kernel=$2 append=$3
  shift 3
  (cd "$root" && find . | cpio -o -H newc --quiet >"$work/initrd.cpio")
  qemu-system-mipsel -M malta -cpu "$cpu" -m 128 -kernel "$kernel" -initrd "$work/initrd.cpio" \
    -append "console=ttyS0 quiet rdinit=/init $append" \
    -display none -nic none -no-reboot -L /usr/share/seabios \
    -serial "file:$serial" -monitor "unix:$monitor,server,nowait" "$@" &
  qemu_pid=$!
}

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
# Waits up to $2 seconds for a line that starts with the words $1, then
# prints what follows them.
reported() {
  said "$1 .*" "$2"
  lines | sed -n "s/^$1 //p"
}
# Each command is bounded: a machine that no longer answers fails the wait.
monitor() { echo "$1" | timeout 10 socat -t 5 - "UNIX-CONNECT:$monitor" >/dev/null 2>&1; }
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
# Waits up to $1 seconds for the machine to power off by itself; fails if
# it does not, or if QEMU then ends with a fault.
machine_off() {
  local i
  for i in $(seq $(($1 * 10))); do
    if ! kill -0 $qemu_pid 2>/dev/null; then
      wait $qemu_pid
      local status=$?
      qemu_pid=
      return $status
    fi
    sleep 0.1
  done
  return 1
}
# What the screen reader finds: a row of the board (for awk), the title
# picture, a dealt game (three balls and three queue colours), the cursor
# on cell $1 $2.
board_row='length($0) == 9 && /^[.1-7?]+$/'
title='/^title 1$/ { t = 1 } END { exit !t }'
dealt="$board_row"' { n += gsub(/[1-7]/, ""); q += gsub(/\?/, "") } /^queue [1-7][1-7][1-7]$/ { ok = 1 }
       END { exit !(n == 3 && q == 0 && ok) }'
cursor_at() { echo "/^cursor $1 $2\$/ { c = 1 } END { exit !c }"; }
