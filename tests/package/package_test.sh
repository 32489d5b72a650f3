#!/usr/bin/env bash
# What a player or a packager gets, checked by each format's own validator:
# an installed copy (cmake --install into a prefix) and a launcher copied
# away from its game; or, given one, the Debian package (scripts/debian),
# then the game started from the package's extracted root. The menu entry
# of each is run as a menu runs it, by a user who is not root, on a
# virtual display.
#   package_test.sh BUILD_DIR [DEB]
set -u
build=$(readlink -f "$1")
deb=${2:-}
. "$(dirname "$0")/../support/xsession.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
# Others reach the trees in here, as they reach an installed game.
chmod 755 "$work"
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

# quiet COMMAND...: succeeds when the command does and prints nothing at
# all; what it printed goes to the error output.
quiet() {
  local said
  said=$("$@" 2>&1) && [ -z "$said" ] && return 0
  printf '%s\n' "$said" >&2
  return 1
}

# The notes of appstreamcli's pedantic checks that are judged and kept,
# each with its reason:
#   cid-contains-uppercase-letter: the component's ID is the reverse-DNS
#     name the game is published under (PELMORA_APPSTREAM_ID); software
#     centres know it by that name, and a new one would part it from its
#     installed copies and its reviews.
appstream_judged="cid-contains-uppercase-letter"
# pedantic FILE: passes when appstreamcli's pedantic checks note nothing
# of the metadata FILE but the judged notes above.
pedantic() {
  local said
  said=$(appstreamcli validate --no-net --no-color --pedantic "$1" 2>&1 | grep -E '^[EWIP]: ' |
    grep -vE "^[EWIP]: [^ ]+: ($appstream_judged)( |\$)")
  [ -z "$said" ] && return 0
  printf '%s\n' "$said" >&2
  return 1
}
# release FILE: the metadata names this build's version as its newest
# release, with a date.
release() {
  local wanted newest
  wanted=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  newest=$(grep -o '<release version="[^"]*" date="[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}"' "$1" | head -n1)
  case $newest in
    "<release version=\"$wanted\" date="*) return 0 ;;
  esac
  echo "the newest release with a date is \"$newest\", not version $wanted" >&2
  return 1
}

# The menu entry, the software centre's metadata, the manual page and the
# icons of an installed tree rooted at $1 (its share/ directory). The
# validators' warnings and hints count as their errors do.
validate_tree() {
  local share=$1 where=$2 size sizes=0
  check "$where: desktop entry" quiet desktop-file-validate "$share/applications/pelmora.desktop"
  check "$where: metainfo" appstreamcli validate --no-net --no-color --strict "$share"/metainfo/*.metainfo.xml
  check "$where: metainfo, pedantic" pedantic "$share"/metainfo/*.metainfo.xml
  check "$where: metainfo names this version's release and its date" release "$share"/metainfo/*.metainfo.xml
  check "$where: manual page" man --warnings -l "$share/man/man6/pelmora.6.gz"
  # Compressed with no time in its header, so that two installs of one
  # commit give the same bytes.
  check "$where: manual page compressed without a time stamp" \
    test "$(od -An -tu1 -j4 -N4 "$share/man/man6/pelmora.6.gz" | tr -s ' ')" = " 0 0 0 0"
  for size in 16 32 48 64 128 256; do
    if [ "$(png_size "$share/icons/hicolor/${size}x$size/apps/pelmora.png")" = "${size}x$size" ]; then
      sizes=$((sizes + 1))
    fi
  done
  check "$where: icons in six sizes" test "$sizes" -eq 6
}

# The menu entry as a menu starts it: no terminal, the main category Game,
# and its Exec= run through PATH (the tree's folder of commands first) by
# a user who is not root; the game's window opens, and SIGTERM ends it.
menu_check() { # where, the tree's share/ directory, its folder of commands
  local where=$1 entry=$2/applications/pelmora.desktop commands=$3 command
  check "$where: the menu opens no terminal for it" grep -qx 'Terminal=false' "$entry"
  check "$where: its main category is Game" grep -qE '^Categories=(.*;)?Game;' "$entry"
  # The command line without the entry's field codes (%f, %u...).
  command=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ *%[a-zA-Z]//g')
  check "$where: its command is installed (${command%% *})" \
    env PATH="$commands:/usr/bin:/bin" sh -c "command -v '${command%% *}'"
  env -i PATH="$commands:/usr/bin:/bin" HOME=/nonexistent DISPLAY="$DISPLAY" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c "exec $command" </dev/null >"$work/menu" 2>&1 &
  local pid=$!
  check "$where: run from the menu by a normal user, its window opens" window_wait
  kill -TERM "$pid" 2>/dev/null
  status_wait "$pid"
  check "$where: and it ends on SIGTERM with 0 (status $STATUS)" test "$STATUS" = 0
  [ "$STATUS" = 0 ] || cat "$work/menu"
  # What the manual page tells a player with a black console: the renderer
  # the launcher itself sets there.
  local renderer
  renderer=$(sed -n 's/.*SDL_RENDER_DRIVER:-\([a-z0-9]*\)}.*/\1/p' "$commands/pelmora")
  check "$where: the manual page names the renderer the launcher sets on a console (${renderer:-none found})" \
    sh -c "[ -n '$renderer' ] && zcat '$2/man/man6/pelmora.6.gz' | tr '\n' ' ' | grep -q 'sets it to $renderer '"
}

# Every folder and command is 0755, every other file 0644: a normal user
# reads and runs them, and only their owner changes them.
modes_check() { # where, the tree
  find "$2" -mindepth 1 \( -type d ! -perm 0755 \) -printf '%m %P\n' -o \
    \( -type f -perm /111 ! -perm 0755 \) -printf '%m %P\n' -o \( -type f ! -perm /111 ! -perm 0644 \) -printf '%m %P\n' \
    >"$work/modes"
  check "$1: the modes a normal user needs" test ! -s "$work/modes"
  sed 's/^/  mode /' "$work/modes"
}

xvfb_start || { echo "0 passed, 1 failed: no virtual display"; exit 1; }

# ---- cmake --install into a prefix ---------------------------------------
prefix_checks() {
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  validate_tree "$work/prefix/share" "prefix"
  check "prefix: the layout" test -x "$work/prefix/bin/pelmora" -a -x "$work/prefix/libexec/pelmora/pelmora" \
    -a -f "$work/prefix/share/pelmora/PelmoraData/sprites.bmp" -a -f "$work/prefix/share/doc/pelmora/LICENSE"
  modes_check "prefix" "$work/prefix"
  menu_check "prefix" "$work/prefix/share" "$work/prefix/bin"

  # A launcher copied away from its game says what it is missing.
  mkdir "$work/elsewhere"
  cp "$work/prefix/bin/pelmora" "$work/elsewhere/"
  "$work/elsewhere/pelmora" >/dev/null 2>"$work/said"
  status=$?
  check "launcher elsewhere: status 1" test "$status" -eq 1
  check "launcher elsewhere: says where it looked" grep -qF "the game is not at $work/elsewhere/../libexec/pelmora/pelmora" "$work/said"
}

# ---- the Debian package -----------------------------------------------------
package_checks() {
  deb=$(readlink -f "$deb")
  check "package: its name" test "${deb##*/}" = "pelmora_$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-1_$(dpkg --print-architecture).deb"
  dpkg-deb -x "$deb" "$work/root"
  validate_tree "$work/root/usr/share" "package"
  check "package: Debian's games layout" test -x "$work/root/usr/games/pelmora" \
    -a -x "$work/root/usr/lib/games/pelmora/pelmora" \
    -a -f "$work/root/usr/share/games/pelmora/PelmoraData/font.bmp" \
    -a -f "$work/root/usr/share/doc/pelmora/copyright" \
    -a -f "$work/root/usr/share/doc/pelmora/changelog.Debian.gz"
  modes_check "package" "$work/root"
  check "package: its files belong to root" sh -c "dpkg-deb -c '$deb' | awk '\$2 != \"root/root\" { print; bad = 1 } END { exit bad }'"
  # What a games package declares: field | the pattern its value matches.
  for c in "Section|games" "Priority|optional" "Architecture|$(dpkg --print-architecture)" \
    "Depends|(.*, )?libc6 \(>= [0-9.]+\)(, .*)?" "Depends|(.*, )?libsdl1.2debian \(>= 1\.2[0-9.]*\)(, .*)?" \
    "Recommends|libsdl1.2-compat" "Installed-Size|[0-9]+"; do
    field=${c%%|*} pattern=${c#*|}
    check "package: $field is $pattern ($(dpkg-deb -f "$deb" "$field"))" \
      sh -c "dpkg-deb -f '$deb' '$field' | grep -qxE '$pattern'"
  done
  menu_check "package" "$work/root/usr/share" "$work/root/usr/games"

  # The package's launcher starts its own game from the extracted root: it
  # runs until SIGTERM asks it to quit, and then ends with status 0.
  (cd / && SDL_VIDEODRIVER=dummy timeout --preserve-status 3 "$work/root/usr/games/pelmora" </dev/null)
  status=$?
  check "extracted root: the game runs and quits on SIGTERM (status $status)" test "$status" -eq 0

  # The package's launcher: its options, messages, statuses and signals.
  check "package: the launcher" "$(dirname "$0")/../launcher/launcher_test.sh" "$work/root" usr/games/pelmora \
    usr/lib/games/pelmora/pelmora usr/share/games/pelmora
}

if [ -n "$deb" ]; then
  package_checks
else
  prefix_checks
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
