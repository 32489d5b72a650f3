#!/usr/bin/env bash
# The kernels that the system tests boot, each fetched or built once and
# kept in ${PELMORA_OPK_CACHE:-~/.cache/pelmora-opk}, keyed by what it was
# made from and whole or absent (made aside, moved into place, under a
# lock). Prints the kernel's path.
#   tests/opk/kernels.sh r2   Debian's own Malta kernel, for MIPS32 release
#                             2 (24Kf), from its mipsel package
#   tests/opk/kernels.sh r1   a Malta kernel for MIPS32 release 1 (4Kc),
#                             built from Debian's linux-source-6.1 with the
#                             options of kernel-r1.config on allnoconfig
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
. "$here/../../scripts/archive.sh"
cache=${PELMORA_OPK_CACHE:-$HOME/.cache/pelmora-opk}
mkdir -p "$cache"
exec 9>"$cache/kernels.lock"
flock 9

case ${1:-} in
  r2)
    debian=$cache/kernel-debian-malta
    if [ ! -f "$debian/vmlinuz" ]; then
      rm -rf "$debian.new"
      mkdir -p "$debian.new"
      mmdebstrap --quiet --variant=extract --arch=mipsel "${ARCHIVE_MMDEBSTRAP[@]}" --include=linux-image-4kc-malta bookworm \
        "$debian.new/root" >&2
      cp "$debian.new"/root/boot/vmlinuz-* "$debian.new/vmlinuz"
      rm -rf "$debian.new/root" "$debian"
      mv "$debian.new" "$debian"
    fi
    echo "$debian/vmlinuz"
    ;;
  r1)
    sources=$cache/linux-source
    mkdir -p "$sources"
    if ! ls "$sources"/linux-source-6.1_*.deb >/dev/null 2>&1; then
      # The package lists may be missing or old on a machine that had all
      # it needed installed.
      sudo=
      [ "$(id -u)" -eq 0 ] || sudo=sudo
      (cd "$sources" && { apt-get "${ARCHIVE_APT[@]}" download -q linux-source-6.1 ||
        { $sudo apt-get "${ARCHIVE_APT[@]}" update -q && apt-get "${ARCHIVE_APT[@]}" download -q linux-source-6.1; }; } >&2)
    fi
    deb=$(ls "$sources"/linux-source-6.1_*.deb | tail -n1)
    key=$( (basename "$deb"; grep -v '^#' "$here/kernel-r1.config") | sha256sum | cut -c1-16)
    built=$cache/kernel-r1-$key
    if [ ! -f "$built/vmlinux" ]; then
      work=$cache/kernel-r1.work
      rm -rf "$work" "$built.new"
      mkdir -p "$work" "$built.new"
      dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/src/linux-source-6.1.tar.xz' | tar -xJ -C "$work"
      tree=$(ls -d "$work"/linux-source-6.1)
      make=(make -C "$tree" ARCH=mips CROSS_COMPILE=mipsel-linux-gnu- -j"$(nproc)")
      grep -v '^#' "$here/kernel-r1.config" | grep . >"$work/options"
      "${make[@]}" allnoconfig >"$work/log" 2>&1
      (cd "$tree" && scripts/kconfig/merge_config.sh -m -O . .config "$work/options") >>"$work/log" 2>&1
      "${make[@]}" olddefconfig >>"$work/log" 2>&1
      while IFS= read -r option; do
        grep -qx "$option" "$tree/.config" || { echo "kernels.sh: $option did not take" >&2; exit 1; }
      done <"$work/options"
      "${make[@]}" vmlinux >>"$work/log" 2>&1 || { tail -n 30 "$work/log" >&2; exit 1; }
      cp "$tree/vmlinux" "$built.new/vmlinux"
      # The kernels built from older sources or options go.
      rm -rf "$work"
      find "$cache" -maxdepth 1 -name 'kernel-r1-*' ! -name '*.new' -exec rm -rf {} +
      mv "$built.new" "$built"
    fi
    echo "$built/vmlinux"
    ;;
  *) echo "usage: tests/opk/kernels.sh r1|r2" >&2; exit 2 ;;
esac
