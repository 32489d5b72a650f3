#!/usr/bin/env bash
# The kernels that the system tests boot, fetched or built once and kept in
# ${PELMORA_OPK_CACHE:-~/.cache/pelmora-opk}, each whole or absent (made
# aside, moved into place, under a lock). Prints the kernel for MIPS32
# release 2 (24Kf): Debian's own Malta kernel, from its mipsel package.
#   tests/opk/kernels.sh
set -euo pipefail
cache=${PELMORA_OPK_CACHE:-$HOME/.cache/pelmora-opk}
mkdir -p "$cache"
debian=$cache/kernel-debian-malta
(
  flock 9
  if [ ! -f "$debian/vmlinuz" ]; then
    rm -rf "$debian.new"
    mkdir -p "$debian.new"
    mmdebstrap --quiet --variant=extract --arch=mipsel --include=linux-image-4kc-malta bookworm "$debian.new/root" >&2
    cp "$debian.new"/root/boot/vmlinuz-* "$debian.new/vmlinuz"
    rm -rf "$debian.new/root"
    rm -rf "$debian"
    mv "$debian.new" "$debian"
  fi
) 9>"$cache/kernels.lock"
echo "$debian/vmlinuz"
