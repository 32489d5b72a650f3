#!/usr/bin/env bash
# What the port's emulated ARM64 handheld boots, each made once from
# Debian 12's arm64 packages and kept in ${PELMORA_PORT_CACHE:-~/.cache/pelmora-port},
# keyed by what it is made from, whole or absent (made aside, moved into
# place, under a lock). Prints the folder.
#   tests/port/images.sh kernel     Debian's arm64 kernel (vmlinuz) and
#                                   the modules of the emulated GPU and
#                                   keyboard, in modules/ with the order
#                                   they load in (modules.list)
#   tests/port/images.sh firmware   a root standing in for a community
#                                   firmware (root.cpio): bash, SDL2 and
#                                   Mesa's EGL, GLES2 and GBM, without
#                                   desktop GL, without SDL 1.2, without udevd
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
. "$here/../../scripts/archive.sh"
cache=${PELMORA_PORT_CACHE:-$HOME/.cache/pelmora-port}
mkdir -p "$cache"
exec 9>"$cache/images.lock"
flock 9

# The modules the emulated GPU, keyboard and second serial line need;
# what each depends on is loaded before it.
wanted="virtio_pci virtio-gpu virtio_input evdev virtio_console"
firmware_packages="bash,coreutils,libsdl2-2.0-0,libegl1,libegl-mesa0,libgles2,libgbm1,libgl1-mesa-dri,libudev1"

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
  mmdebstrap --quiet --variant=extract --architectures=arm64 "${ARCHIVE_MMDEBSTRAP[@]}" \
    --include=linux-image-arm64 bookworm "$into/root" >&2
  tree=$(ls -d "$into"/root/lib/modules/*/kernel)
  declare -A loaded=()
  load() { # module name; its dependencies first
    local name=${1//-/_} file dep
    [ -n "${loaded[$name]:-}" ] && return 0
    file=$(find "$tree" -name "$1.ko" -o -name "${1//_/-}.ko" -o -name "${1//-/_}.ko" | head -n1)
    [ -n "$file" ] || { echo "images.sh: no module $1" >&2; exit 1; }
    for dep in $(readelf -p .modinfo "$file" | sed -n 's/.*depends=//p' | tr ',' ' '); do
      load "$dep"
    done
    cp "$file" "$into/modules/"
    echo "/modules/$(basename "$file")" >>"$into/modules/modules.list"
    loaded[$name]=1
  }
  for m in $wanted; do load "$m"; done
  cp "$into"/root/boot/vmlinuz-* "$into/vmlinuz"
  rm -rf "$into/root"
}

firmware_make() {
  local into=$1
  mmdebstrap --quiet --variant=extract --architectures=arm64 "${ARCHIVE_MMDEBSTRAP[@]}" \
    --include="$firmware_packages" bookworm "$into/root" >&2
  rm -rf "$into"/root/usr/share/{doc,man,info,locale,lintian} "$into"/root/var/cache/apt
  (cd "$into/root" && find . | cpio -o -H newc --quiet >"../root.cpio")
  rm -rf "$into/root"
}

case ${1:-} in
  kernel) made_once kernel "linux-image-arm64 $wanted" kernel_make ;;
  firmware) made_once firmware "$firmware_packages" firmware_make ;;
  *) echo "usage: tests/port/images.sh kernel|firmware" >&2; exit 2 ;;
esac
