#!/usr/bin/env bash
# Playing needs only the play set: in a clean Debian 12 root (mmdebstrap,
# variant apt), `scripts/deps play` installs it, and there the game builds,
# installs, and its launcher starts it on sdl12-compat with SDL's dummy
# display; SIGTERM ends it with status 0.
#   playset_test.sh SOURCE_DIR
# Needs root for the chroot. The root with the play set installed is kept
# as a tarball in ${PELMORA_PLAYROOT_CACHE:-~/.cache/pelmora-playroot},
# named after scripts/deps, so a changed set makes a new one; the
# downloaded packages are kept beside it.
set -u
. "$(dirname "$0")/../../scripts/archive.sh"
src=$(readlink -f "$1")
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the clean root needs root"
  exit 77
fi
cache=${PELMORA_PLAYROOT_CACHE:-$HOME/.cache/pelmora-playroot}
mkdir -p "$cache/archives"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "0 passed, 1 failed: $1"
  exit 1
}

# The root, made whole aside and moved into place, one maker at a time.
key=$(sha256sum "$src/scripts/deps" | cut -c1-16)
root_tar=$cache/root-$key.tar
(
  flock 9
  [ -f "$root_tar" ] && exit 0
  rm -f "$cache"/root-*.tar
  mmdebstrap --quiet --mode=root --variant=apt "${ARCHIVE_MMDEBSTRAP[@]}" \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
    --setup-hook="sync-in $cache/archives /var/cache/apt/archives" \
    --customize-hook="copy-in $src/scripts/deps $src/scripts/archive.sh /tmp" \
    --customize-hook='chroot "$1" /tmp/deps play' \
    --customize-hook="sync-out /var/cache/apt/archives $cache/archives" \
    --customize-hook='rm -f "$1"/var/cache/apt/archives/*.deb "$1/tmp/deps" "$1/tmp/archive.sh"' \
    bookworm "$work/root.tar" >"$work/log" 2>&1 || { tail -n 30 "$work/log"; exit 1; }
  mv "$work/root.tar" "$root_tar"
) 9>"$cache/lock" || fail "$(archive_said "$work/log" || echo "scripts/deps play did not install in a clean root")"
installed=$(tar -tf "$root_tar" | grep -c '^./var/lib/dpkg/info/.*\.list$')
echo "the play set's root holds $installed packages"

mkdir "$work/root"
tar -xf "$root_tar" -C "$work/root" || fail "the root did not unpack"
mkdir "$work/root/src"
git -C "$src" ls-files -co --exclude-standard -z |
  (cd "$src" && tar --null -T - -cf -) | tar -xf - -C "$work/root/src"

if ! chroot "$work/root" sh -c "cd /src && cmake -S . -B /build -DPELMORA_WERROR=ON &&
    cmake --build /build -j$(nproc) && cmake --install /build --prefix /usr/local" \
    >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log"
  fail "the game did not build or install with the play set alone"
fi

# The launcher starts the game; the game's own process has sdl12-compat
# loaded once its display is open.
SDL_VIDEODRIVER=dummy chroot "$work/root" /usr/local/bin/pelmora </dev/null &
launcher=$!
compat=no
for _ in $(seq 200); do
  game=$(pgrep -P "$launcher" -x pelmora)
  if [ -n "$game" ] && grep -q 'sdl12-compat/libSDL-1.2' "/proc/$game/maps" 2>/dev/null &&
    grep -q 'libSDL2' "/proc/$game/maps" 2>/dev/null; then
    compat=yes
    break
  fi
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.05
done
kill -TERM "$launcher" 2>/dev/null
wait "$launcher"
status=$?
passed=0
failed=0
if [ "$compat" = yes ]; then passed=$((passed + 1)); else
  echo "FAIL: the game did not run on sdl12-compat"; failed=$((failed + 1)); fi
if [ "$status" -eq 0 ]; then passed=$((passed + 1)); else
  echo "FAIL: the launcher ended with $status on SIGTERM"; failed=$((failed + 1)); fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
