#!/usr/bin/env bash
# The Debian package as a player installs it: a clean Debian 12 root made
# with mmdebstrap, `apt-get install ./pelmora_*.deb` in it (which brings
# SDL 1.2 and what it needs), then /usr/games/pelmora started in that root
# on a virtual display, where three launches show the title and deal three
# different games.
#   deb_test.sh BUILD_DIR E2E_DRIVER   (with the driver's PELMORA_E2E_ART set)
# Needs root for the chroot; the downloaded packages are kept in
# ${PELMORA_DEB_CACHE:-~/.cache/pelmora-deb} for the next run.
set -u
. "$(dirname "$0")/../../scripts/archive.sh"
build=$(readlink -f "$1")
driver=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the clean root needs root"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache=${PELMORA_DEB_CACHE:-$HOME/.cache/pelmora-deb}/archives
mkdir -p "$cache"

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null 2>&1)
deb=$(ls "$work"/deb/pelmora_*.deb)
[ -f "$deb" ] || { echo "0 passed, 1 failed: cpack made no package"; exit 1; }

if ! mmdebstrap --quiet --mode=root --variant=apt "${ARCHIVE_MMDEBSTRAP[@]}" \
  --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
  --setup-hook="sync-in $cache /var/cache/apt/archives" \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="chroot \"\$1\" apt-get install -y -q /tmp/$(basename "$deb")" \
  --customize-hook="sync-out /var/cache/apt/archives $cache" \
  bookworm "$work/root" >"$work/log" 2>&1; then
  tail -n 30 "$work/log"
  echo "0 passed, 1 failed: $(archive_said "$work/log" || echo "the package did not install in a clean root")"
  exit 1
fi
[ -x "$work/root/usr/games/pelmora" ] || { echo "0 passed, 1 failed: no /usr/games/pelmora"; exit 1; }

PELMORA_E2E_WRAPPER="chroot $work/root" PELMORA_E2E_GAME=/usr/games/pelmora PELMORA_E2E_INSTALLED=1 \
  "$driver" --gtest_filter=PlayerTest.EachLaunchDealsANewGame
