#!/usr/bin/env bash
# What a player or a packager gets, checked by each format's own validator:
# an installed copy (cmake --install into a prefix) and the Debian package
# (cpack -G DEB), then the game started from the package's extracted root
# and a launcher copied away from its game.
#   package_test.sh BUILD_DIR
set -u
build=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# check NAME COMMAND...: passes when the command succeeds and says nothing
# on its error output.
check() {
  local name=$1
  shift
  if "$@" >"$work/out" 2>"$work/err" && [ ! -s "$work/err" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name"
    cat "$work/out" "$work/err"
    failures=$((failures + 1))
  fi
}

# The width and height that a PNG file's header gives, as WxH.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'
}

# The menu entry, the software centre's metadata, the manual page and the
# icons of an installed tree rooted at $1 (its share/ directory).
validate_tree() {
  local share=$1 where=$2 size sizes=0
  check "$where: desktop entry" desktop-file-validate "$share/applications/pelmora.desktop"
  check "$where: metainfo" appstreamcli validate --no-net --no-color "$share"/metainfo/*.metainfo.xml
  check "$where: manual page" man --warnings -l "$share/man/man6/pelmora.6.gz"
  for size in 16 32 48 64 128 256; do
    if [ "$(png_size "$share/icons/hicolor/${size}x$size/apps/pelmora.png")" = "${size}x$size" ]; then
      sizes=$((sizes + 1))
    fi
  done
  check "$where: icons in six sizes" test "$sizes" -eq 6
}

# ---- cmake --install into a prefix ---------------------------------------
cmake --install "$build" --prefix "$work/prefix" >/dev/null
validate_tree "$work/prefix/share" "prefix"
check "prefix: the layout" test -x "$work/prefix/bin/pelmora" -a -x "$work/prefix/libexec/pelmora/pelmora" \
  -a -f "$work/prefix/share/pelmora/PelmoraData/sprites.bmp" -a -f "$work/prefix/share/doc/pelmora/LICENSE"

# A launcher copied away from its game says what it is missing.
mkdir "$work/elsewhere"
cp "$work/prefix/bin/pelmora" "$work/elsewhere/"
"$work/elsewhere/pelmora" >/dev/null 2>"$work/said"
status=$?
check "launcher elsewhere: status 1" test "$status" -eq 1
check "launcher elsewhere: says where it looked" grep -qF "the game is not at $work/elsewhere/../libexec/pelmora/pelmora" "$work/said"

# ---- the Debian package -----------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null 2>&1)
deb=$work/deb/pelmora_0.2-1_$(dpkg --print-architecture).deb
check "package: its name" test -f "$deb"
dpkg-deb -x "$deb" "$work/root"
validate_tree "$work/root/usr/share" "package"
check "package: Debian's games layout" test -x "$work/root/usr/games/pelmora" \
  -a -x "$work/root/usr/lib/games/pelmora/pelmora" \
  -a -f "$work/root/usr/share/games/pelmora/PelmoraData/font.bmp" \
  -a -f "$work/root/usr/share/doc/pelmora/copyright" \
  -a -f "$work/root/usr/share/doc/pelmora/changelog.Debian.gz"
check "package: depends on SDL 1.2" sh -c "dpkg-deb -f '$deb' Depends | grep -q libsdl1.2debian"
check "package: recommends sdl12-compat" sh -c "dpkg-deb -f '$deb' Recommends | grep -qx libsdl1.2-compat"
# Lintian's errors fail it; its warnings are shown. It warns when run as root.
if lintian --fail-on error "$deb" >"$work/lintian" 2>&1; then
  passed=$((passed + 1))
else
  echo "FAIL: lintian"
  failures=$((failures + 1))
fi
grep -v 'running with root privileges' "$work/lintian"

# The package's launcher starts its own game from the extracted root: it
# runs until SIGTERM asks it to quit, and then ends with status 0.
(cd / && SDL_VIDEODRIVER=dummy timeout --preserve-status 3 "$work/root/usr/games/pelmora" </dev/null)
status=$?
check "extracted root: the game runs and quits on SIGTERM (status $status)" test "$status" -eq 0

# The package's launcher: its options, messages, statuses and signals.
check "package: the launcher" "$(dirname "$0")/launcher_test.sh" "$work/root" usr/games/pelmora \
  usr/lib/games/pelmora/pelmora usr/share/games/pelmora

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
