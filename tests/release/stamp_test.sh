#!/usr/bin/env bash
# The time the downloads are dated by (scripts/stamp.sh): in the project's
# checkout the last commit's; in a source tarball (git archive of the
# commit), unpacked anywhere, even inside another git checkout, noon UTC of
# the day of the version's NEWS.md entry, which differs from one version to
# the next. And stamp_zip dates what it zips in the zip alone: the files
# zipped keep their own times, since they may be served as they are.
#   stamp_test.sh SOURCE
set -u
source=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/expect.sh"

stamped() { # the source folder: the SOURCE_DATE_EPOCH its stamp.sh gives
  env -u SOURCE_DATE_EPOCH bash -c '. "$1/scripts/stamp.sh" && echo "$SOURCE_DATE_EPOCH"' _ "$1" 2>&1
}
version=$(sed -n 's/^project(pelmora VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
released=$(sed -n "s/^## ${version//./\\.} (\([0-9-]*\))$/\1/p" "$source/NEWS.md")
noon=$(date -u -d "$released 12:00" +%s)

if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" != "$source" ]; then
  echo "not a git checkout: the checkout's cases are not run"
else
  expect "in the checkout: the last commit's time" "$(git -C "$source" log -1 --format=%ct)" "$(stamped "$source")"
  # A checkout reached through a symbolic link (a home folder on another
  # disk, a build machine's link to its work) is the same checkout.
  ln -s "$source" "$work/linked"
  expect "in the checkout reached through a link: the last commit's time" "$(git -C "$source" log -1 --format=%ct)" \
    "$(stamped "$work/linked")"
  # The commit as a source tarball has it; uncommitted changes too, when
  # there are some.
  tree=$(git -C "$source" stash create)
  mkdir "$work/tarball" "$work/other" "$work/other/tarball"
  git -C "$source" archive "${tree:-HEAD}" | tar -x -C "$work/tarball"
  git -C "$source" archive "${tree:-HEAD}" | tar -x -C "$work/other/tarball"
  git -C "$work/other" init -q && git -C "$work/other" -c user.name=x -c user.email=x@x commit -q --allow-empty -m other \
    --date=2001-01-01T00:00:00Z
  expect "a tarball: noon of $version's NEWS.md entry ($released)" "$noon" "$(stamped "$work/tarball")"
  expect "a tarball inside another checkout: the same" "$noon" "$(stamped "$work/other/tarball")"

  sed -i "s/^## $version (/## 0.0.1 (/" "$work/tarball/NEWS.md"
  said=$(stamped "$work/tarball")
  check "a tarball without $version's entry: refused, in one line naming it ($said)" \
    test "$(printf '%s\n' "$said" | grep -c .)" -eq 1 -a -n "$(printf '%s' "$said" | grep -F "NEWS.md has no entry for version $version")"
fi

# ---- stamp_zip -----------------------------------------------------------------------
mkdir -p "$work/site/folder"
echo page >"$work/site/index.html"
echo code >"$work/site/folder/game.js"
touch -d @1500000000 "$work/site/index.html" "$work/site/folder/game.js"
(export SOURCE_DATE_EPOCH=1700000000 && . "$source/scripts/stamp.sh" && stamp_zip "$work/site.zip" "$work/site" index.html folder)
expect "stamp_zip: the files zipped keep their times" "1500000000 1500000000" \
  "$(stat -c %Y "$work/site/index.html" "$work/site/folder/game.js" | tr '\n' ' ' | sed 's/ $//')"
expect "stamp_zip: the zip's members dated SOURCE_DATE_EPOCH" \
  "$(TZ=UTC date -d @1700000000 +%Y%m%d.%H%M%S) $(TZ=UTC date -d @1700000000 +%Y%m%d.%H%M%S) $(TZ=UTC date -d @1700000000 +%Y%m%d.%H%M%S)" \
  "$(TZ=UTC zipinfo -T "$work/site.zip" 2>/dev/null | awk '$NF ~ /^(folder\/|folder\/game.js|index.html)$/ { print $(NF - 1) }' | tr '\n' ' ' | sed 's/ $//')"

finish
