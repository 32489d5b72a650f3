# The emulated ARM64 handheld of the port's system tests: QEMU's virt
# board with a Cortex-A53 (qemu-system-aarch64), a GPU standing in for the
# panel (a display of one mode, the panel's, given by an EDID of our own)
# and a virtio keyboard, boots Debian's arm64 kernel of the firmware's
# stack (tests/port/images.sh kernel sdl2 or sdl3) and an initramfs: the
# firmware's stand-in root (images.sh firmware sdl2 or sdl3), then our init (init.c), the kernel modules, the
# firmware's stand-in PortMaster control folder (PortMaster/, PortMaster's
# own gptokeyb, $PELMORA_PORT_GPTOKEYB, and the firmware's own files in
# firmwares/NAME/) and the port, laid out where
# that firmware's PortMaster installs it. The screen, keys and serial line
# as in tests/emulated/machine.sh. Sourced, after setting:
#   work      a scratch folder, removed by the caller
#   port      the unpacked port (build-port/port/)
#   images    before machine_boot: "KERNEL_DIR ROOT_DIR" (images.sh kernel
#             STACK, images.sh firmware STACK) of the firmware's stack,
#             which machine_root sets in $stack
#   init      our init, built for aarch64
#   reader    the screen reader (tests/emulated/screen_read.cpp)
# The firmwares' stand-ins, each a folder of firmwares/: its control.txt
# (and what else its PortMaster holds), and firmware.conf, a line each:
#   control DIR    where the firmware keeps PortMaster
#   menu DIR       the folder whose launch scripts the menu runs, from there
#   env NAME=VALUE the firmware's own environment (init.c reads it)
#   file F DEST    one of the folder's files, put at DEST in the root
#   stack S        sdl2 (Debian 12's SDL2 2.26 on KMS/DRM, through
#                  virtio-gpu) or sdl3 (sid's sdl2-compat over SDL3, through
#                  a plain framebuffer, bochs-display: QEMU's virtio-gpu
#                  shows nothing that SDL3 draws)
#   session sway   the ports run inside sway (init.c starts it)
# A firmware's own gptokeyb (a file of its folder) stands in front of
# PortMaster's, which is then in the control folder's real/.
here=$(dirname "${BASH_SOURCE[0]}")
extra=$work/extra
. "$here/../emulated/machine.sh"

# A line of the firmware's firmware.conf: the words after KEY.
firmware_conf() { sed -n "s/^$1 //p" "$here/firmwares/$firmware/firmware.conf"; }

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

# The initramfs's own part, in $extra, for a $1 x $2 panel of the firmware
# $3 (a folder of firmwares/, plain when not given): the init, the panel's
# EDID, the control folder, and the port where that firmware's PortMaster
# installs it: Pelmora.sh in the menu's folder and pelmora/ in the card's
# ports folder (/$directory/ports). Sets firmware, stack, gamedir (where the
# port's folder is on the machine), ports (the menu's folder, in $extra)
# and art (the game's bitmaps).
machine_root() {
  local control directory menu file dest gptokeyb
  firmware=${3:-plain}
  stack=$(firmware_conf stack)
  control=$(firmware_conf control)
  menu=$(firmware_conf menu)
  directory=$(sed -n 's/^directory=//p' "$here/firmwares/$firmware/control.txt")
  gamedir=/$directory/ports/pelmora
  ports=$extra$menu
  art=$extra$gamedir/PelmoraData
  # The EDID in a folder of its own (firmware_class.path): a root whose
  # /lib is a link to /usr/lib would lose the link to a folder /lib here.
  mkdir -p "$extra"/{dev,proc,sys,tmp,run,root} "$extra/firmware/edid" "$extra$control" "$ports" \
    "$extra/$directory/ports"
  cp "$init" "$extra/init"
  panel_edid "$1" "$2" >"$extra/firmware/edid/panel.bin"
  # The firmware's files: each in the root where a file line says, the
  # rest in its PortMaster folder.
  cp "$here"/PortMaster/* "$extra$control/"
  # PortMaster's gptokeyb; in real/ where the firmware has a gptokeyb of
  # its own, which starts it.
  gptokeyb=$extra$control/gptokeyb
  [ -f "$here/firmwares/$firmware/gptokeyb" ] && gptokeyb=$extra$control/real/gptokeyb && mkdir -p "${gptokeyb%/*}"
  cp "${PELMORA_PORT_GPTOKEYB:?names gptokeyb}" "$gptokeyb"
  for file in "$here/firmwares/$firmware"/*; do
    [ "${file##*/}" = firmware.conf ] && continue
    dest=$(firmware_conf file | awk -v f="${file##*/}" '$1 == f { print $2 }')
    dest=$extra${dest:-$control/${file##*/}}
    mkdir -p "$(dirname "$dest")" && cp "$file" "$dest"
  done
  # What init.c reads of it.
  grep -E '^(menu|env|session) ' "$here/firmwares/$firmware/firmware.conf" >"$extra/firmware.conf"
  cp "$port/Pelmora.sh" "$ports/"
  cp -r "$port/pelmora" "$extra/$directory/ports/"
}

# Boots a $1 x $2 panel with the kernel arguments $3, then QEMU's own
# options ($4...), in the background ($qemu_pid), with the kernel's modules
# (the GPU's reading its EDID from edid/panel.bin). Every machine has the
# pad's serial port, which $work/pad.sock reaches (pad_say); the sdl3
# stack's has a second serial line (/dev/hvc0), which $work/hvc.sock
# reaches (hvc_say), and the memory that its larger root needs unpacked.
machine_boot() {
  local w=$1 h=$2 append=$3 kernel=${images% *} firmware=${images#* } gpu memory=1536
  shift 3
  gpu=(-device "virtio-gpu-pci,xres=$w,yres=$h" -device virtio-serial-pci)
  if [ "$stack" = sdl3 ]; then
    memory=2048
    gpu=(-device "bochs-display,edid=on,xres=$w,yres=$h,vgamem=64M" -device virtio-serial-pci
         -chardev "socket,id=hvc,path=$work/hvc.sock,server=on,wait=off" -device virtconsole,chardev=hvc)
  fi
  # The pad's own serial port (pad_say).
  gpu+=(-chardev "socket,id=pad,path=$work/pad.sock,server=on,wait=off" -device virtserialport,chardev=pad,name=pelmora.pad)
  rm -rf "$extra/modules"
  cp -r "$kernel/modules" "$extra/"
  sed -i 's|^\(/modules/drm.ko\)$|\1 edid_firmware=Virtual-1:edid/panel.bin|' "$extra/modules/modules.list"
  (cd "$extra" && find . | cpio -o -H newc --quiet >"$work/extra.cpio")
  cat "$firmware/root.cpio" "$work/extra.cpio" >"$work/initrd.cpio"
  qemu-system-aarch64 -M virt -cpu cortex-a53 -smp 1 -m $memory -kernel "$kernel/vmlinuz" -initrd "$work/initrd.cpio" \
    -append "console=ttyAMA0 quiet rdinit=/init firmware_class.path=/firmware $append" \
    "${gpu[@]}" -device virtio-keyboard-pci \
    -display none -nic none -no-reboot $(machine_channels) "$@" &
  qemu_pid=$!
}

# Says the line $1 on the second serial line.
hvc_say() { echo "$1" | timeout 10 socat -t 2 - "UNIX-CONNECT:$work/hvc.sock" >/dev/null 2>&1; }
# Tells the pad (tests/port/pad.c) its lines: "NAME 1", "NAME 0", "lx V".
# Each is answered once the pad has sent it: the connection is held until
# then (QEMU closes its end as soon as ours closes, and drops what the
# guest has not read yet), 20 s at most, and one not answered is said.
pad_say() {
  timeout 25 python3 -c 'import socket, sys
pad = socket.socket(socket.AF_UNIX)
pad.settimeout(20)
pad.connect(sys.argv[1])
pad.sendall("".join(line + "\n" for line in sys.argv[2:]).encode())
said = b""
while said.count(b"\n") < len(sys.argv) - 2:
    more = pad.recv(64)
    if not more:
        break
    said += more
sys.exit(said.count(b"\n") < len(sys.argv) - 2)' "$work/pad.sock" "$@" 2>/dev/null || echo "(the pad did not answer: $*)"
}
