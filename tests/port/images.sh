#!/usr/bin/env bash
# What the port's emulated ARM64 handheld boots, each made once from
# Debian's arm64 packages (Debian 12's, or sid's) and kept in
# ${PELMORA_PORT_CACHE:-~/.cache/pelmora-port}, keyed by what it is made from, whole or absent (made aside, moved into
# place, under a lock). Prints the folder.
#   tests/port/images.sh kernel sdl2     Debian 12's arm64 kernel (vmlinuz)
#                                        and the modules of the emulated
#                                        GPUs and keyboard, in modules/ with
#                                        the order they load in (modules.list)
#   tests/port/images.sh kernel sdl3     the same of sid's, whose plain
#                                        framebuffer (bochs) can take the
#                                        buffers a Wayland compositor is
#                                        given (PRIME import)
#   tests/port/images.sh firmware sdl2   a root standing in for a community
#                                        firmware (root.cpio): bash, dash as
#                                        /bin/sh, procps, libstdc++, SDL2
#                                        2.26 (Debian 12) and Mesa's EGL,
#                                        GLES2 and GBM, without desktop GL,
#                                        without SDL 1.2, without udevd
#   tests/port/images.sh firmware sdl3   the same of Debian's sid, whose
#                                        SDL2 is sdl2-compat over SDL3, with
#                                        sway, seatd and udevd for a Wayland
#                                        session, as a firmware that runs
#                                        its ports inside sway
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
. "$here/../../scripts/archive.sh"
cache=${PELMORA_PORT_CACHE:-$HOME/.cache/pelmora-port}
mkdir -p "$cache"
exec 9>"$cache/images.lock"
flock 9

# The modules the emulated GPUs (virtio's, and the plain framebuffer of
# bochs-display), keyboard and serial lines need, and uinput, through
# which the handheld's pad stands in and gptokeyb types; what each depends
# on is loaded before it.
wanted="virtio_pci virtio-gpu bochs virtio_input evdev virtio_console uinput"
# A shell as /bin/sh, grep, procps and libstdc++, as the firmwares have
# (PortMaster's get_controls greps the controller database): gptokeyb
# needs libstdc++, and ends a game by "pkill -f" through the shell.
sdl2_packages="bash,dash,coreutils,grep,procps,libstdc++6,libsdl2-2.0-0,libegl1,libegl-mesa0,libgles2,libgbm1,libgl1-mesa-dri,libudev1"
sdl3_packages="$sdl2_packages,libsdl3-0,sway,seatd,udev"
# The stack's suite: Debian 12, or sid.
case ${2:-} in
  sdl3) suite=sid ;;
  *) suite=bookworm ;;
esac

# The packages $2 of the stack's suite, unpacked into $1.
extract() {
  local options=()
  # The archive's sid may be older than its Release file's validity.
  [ $suite = sid ] && options=(--aptopt='Acquire::Check-Valid-Until "false"' "deb $(archive_mirror) sid main")
  mmdebstrap --quiet --variant=extract --architectures=arm64 "${ARCHIVE_MMDEBSTRAP[@]}" --include="$2" \
    $suite "$1" "${options[@]}" >&2
}

# The folder $cache/$1-KEY, KEY a hash of what it is made from ($2), made
# by the function $3 into DIR.new when it is not there yet; the older
# ones go.
made_once() {
  local made
  made=$cache/$1-$(echo "$2" | sha256sum | cut -c1-16)
  if [ ! -f "$made/.complete" ]; then
    rm -rf "$made.new"
    mkdir -p "$made.new"
    "$3" "$made.new"
    touch "$made.new/.complete"
    find "$cache" -maxdepth 1 -name "$1-*" ! -name '*.new' -exec rm -rf {} +
    mv "$made.new" "$made"
  fi
  echo "$made"
}

kernel_make() {
  local into=$1 tree m
  mkdir -p "$into/modules"
  extract "$into/root" linux-image-arm64
  # Debian 12's modules are in /lib, sid's in /usr/lib.
  for tree in "$into"/root/lib/modules/*/kernel "$into"/root/usr/lib/modules/*/kernel; do
    [ -d "$tree" ] && break
  done
  [ -d "$tree" ] || { echo "images.sh: no kernel modules in linux-image-arm64" >&2; exit 1; }
  declare -A loaded=()
  load() { # module name; its dependencies first
    local name=${1//-/_} file dep
    [ -n "${loaded[$name]:-}" ] && return 0
    # Built into the kernel (sid's has virtio's PCI transport built in).
    grep -qE "/(${1//-/_}|${1//_/-})\.ko\$" "$tree/../modules.builtin" && return 0
    file=$(find "$tree" \( -name "$1.ko*" -o -name "${1//_/-}.ko*" -o -name "${1//-/_}.ko*" \) | head -n1)
    [ -n "$file" ] || { echo "images.sh: no module $1" >&2; exit 1; }
    # Unpacked, for readelf here and for the init's finit_module.
    case $file in
      *.xz) xz -dc "$file" >"$into/modules/${name}.ko" ;;
      *) cp "$file" "$into/modules/${name}.ko" ;;
    esac
    for dep in $(readelf -p .modinfo "$into/modules/${name}.ko" | sed -n 's/.*depends=//p' | tr ',' ' '); do
      load "$dep"
    done
    echo "/modules/${name}.ko" >>"$into/modules/modules.list"
    loaded[$name]=1
  }
  for m in $wanted; do load "$m"; done
  for m in "$into"/root/boot/vmlinuz-* "$into"/root/usr/lib/modules/*/vmlinuz; do
    [ -f "$m" ] && cp "$m" "$into/vmlinuz" && break
  done
  [ -f "$into/vmlinuz" ] || { echo "images.sh: no kernel in linux-image-arm64" >&2; exit 1; }
  rm -rf "$into/root"
}

firmware_make() {
  local into=$1
  case $suite in
    bookworm) extract "$into/root" "$sdl2_packages" ;;
    sid) extract "$into/root" "$sdl3_packages" ;;
  esac
  rm -rf "$into"/root/usr/share/{doc,man,info,locale,lintian} "$into"/root/var/cache/apt
  (cd "$into/root" && find . | cpio -o -H newc --quiet >"../root.cpio")
  rm -rf "$into/root"
}

case $1/${2:-} in
  kernel/sdl2) made_once kernel-sdl2 "linux-image-arm64 $wanted" kernel_make ;;
  kernel/sdl3) made_once kernel-sdl3 "sid linux-image-arm64 $wanted" kernel_make ;;
  firmware/sdl2) made_once firmware-sdl2 "$sdl2_packages" firmware_make ;;
  firmware/sdl3) made_once firmware-sdl3 "sid $sdl3_packages" firmware_make ;;
  *) echo "usage: tests/port/images.sh kernel|firmware sdl2|sdl3" >&2; exit 2 ;;
esac
