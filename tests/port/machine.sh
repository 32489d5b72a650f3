# The emulated ARM64 handheld of the port's system tests: QEMU's virt
# board with a Cortex-A53 (qemu-system-aarch64), its virtio GPU standing in
# for the panel (a display of one mode, the panel's, given by an EDID of
# our own) and a virtio keyboard, boots Debian's arm64 kernel
# (tests/port/images.sh kernel) and an initramfs: the firmware's stand-in
# root (images.sh firmware), then our init (init.c), the kernel modules,
# a stand-in PortMaster control folder (PortMaster/) and the port, laid
# out in the card's ports folder as PortMaster installs it. The screen,
# keys and serial line as in tests/emulated/machine.sh. Sourced, after
# setting:
#   work      a scratch folder, removed by the caller
#   port      the unpacked port (build-port/port/)
#   images    "KERNEL_DIR FIRMWARE_DIR" (images.sh kernel, images.sh firmware)
#   init      our init, built for aarch64
#   reader    the screen reader (tests/emulated/screen_read.cpp)
here=$(dirname "${BASH_SOURCE[0]}")
extra=$work/extra
ports=$extra/roms/ports
art=$ports/pelmora/PelmoraData
. "$here/../emulated/machine.sh"

# An EDID 1.3 block of a panel whose one mode is $1 x $2 at 60 Hz: no
# established or standard timings, one detailed timing, and a name.
panel_edid() {
  local w=$1 h=$2 hblank=160 vblank=21 b=() i sum=0
  local clock=$(((w + hblank) * (h + vblank) * 60 / 10000))
  b=(0 255 255 255 255 255 255 0 0x41 0x0c 1 0 1 0 0 0 1 33 1 3 0x80 0 0 0x78 0x0a 0 0 0 0 0 0 0 0 0 0 0 0 0)
  for i in $(seq 8); do b+=(1 1); done
  b+=($((clock & 255)) $((clock >> 8)) $((w & 255)) $((hblank & 255)) $((((w >> 8) << 4) | (hblank >> 8)))
    $((h & 255)) $((vblank & 255)) $((((h >> 8) << 4) | (vblank >> 8))) 48 32 $(((3 << 4) | 5)) 0 0 0 0 0 0 0x18)
  b+=(0 0 0 0xfc 0 0x50 0x45 0x4c 0x4d 0x4f 0x52 0x41 0x0a 32 32 32 32 32)
  for i in 1 2; do b+=(0 0 0 0x10 0 0 0 0 0 0 0 0 0 0 0 0 0 0); done
  b+=(0)
  for i in "${b[@]}"; do sum=$((sum + i)); done
  b+=($(((256 - sum % 256) % 256)))
  for i in "${b[@]}"; do printf "\\x$(printf %02x "$i")"; done
}

# The initramfs's own part, in $extra: the init, the modules (the GPU's
# reading its EDID from edid/panel.bin), the panel's EDID for a $1 x $2
# panel, the control folder and the port.
machine_root() {
  local kernel=${images% *}
  mkdir -p "$extra"/{dev,proc,sys,tmp,run,root} "$extra/lib/firmware/edid" "$ports"
  cp "$init" "$extra/init"
  cp -r "$kernel/modules" "$extra/"
  sed -i 's|^\(/modules/drm.ko\)$|\1 edid_firmware=Virtual-1:edid/panel.bin|' "$extra/modules/modules.list"
  panel_edid "$1" "$2" >"$extra/lib/firmware/edid/panel.bin"
  cp -r "$here/PortMaster" "$ports/"
  cp -r "$port"/. "$ports/"
}

# Boots a $1 x $2 panel with the kernel arguments $3, then QEMU's own
# options ($4...), in the background ($qemu_pid).
machine_boot() {
  local w=$1 h=$2 append=$3 kernel=${images% *} firmware=${images#* }
  shift 3
  (cd "$extra" && find . | cpio -o -H newc --quiet >"$work/extra.cpio")
  cat "$firmware/root.cpio" "$work/extra.cpio" >"$work/initrd.cpio"
  qemu-system-aarch64 -M virt -cpu cortex-a53 -smp 1 -m 1536 -kernel "$kernel/vmlinuz" -initrd "$work/initrd.cpio" \
    -append "console=ttyAMA0 quiet rdinit=/init $append" \
    -device "virtio-gpu-pci,xres=$w,yres=$h" -device virtio-keyboard-pci \
    -display none -nic none -no-reboot $(machine_channels) "$@" &
  qemu_pid=$!
}
