# The emulated MIPS handheld, shared by the system tests (system_test.sh)
# and the cost bench (bench/cost.sh): an emulated MIPS Malta board
# (qemu-system-mipsel) with the Cirrus framebuffer boots a kernel and an
# initramfs holding our own init (init.c), the game and its data; the
# screen, keys and serial line as in tests/emulated/machine.sh. Sourced,
# after setting:
#   work      a scratch folder, removed by the caller
#   dir       the build that scripts/opk makes (build-opk/)
#   reader    the screen reader (tests/emulated/screen_read.cpp)
# PELMORA_OPK_TOOLCHAIN names the toolchain that builds the init.
toolchain=${PELMORA_OPK_TOOLCHAIN:-$HOME/.cache/pelmora-opk/toolchain}
root=$work/root
art=$root/pelmora/PelmoraData
. "$(dirname "${BASH_SOURCE[0]}")/../emulated/machine.sh"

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
    $(machine_channels) "$@" &
  qemu_pid=$!
}
