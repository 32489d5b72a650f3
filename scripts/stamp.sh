# Sourced by the scripts that make what a player downloads: the version
# they name and the time they are dated by, so that the same commit gives
# the same bytes wherever and whenever it is built.
#   PELMORA_VERSION     the CMake project's version, the one place it is set
#   SOURCE_DATE_EPOCH   the time of the last commit, unless already set (the
#                       convention of reproducible builds); outside the
#                       project's git checkout (a source tarball), noon UTC
#                       of the day of this version's entry in NEWS.md, as
#                       Debian dates a package by its changelog's entry
stamp_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
PELMORA_VERSION=$(sed -n 's/^project(pelmora VERSION \([0-9.]*\) .*/\1/p' "$stamp_root/CMakeLists.txt")
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if [ "$(git -C "$stamp_root" rev-parse --show-toplevel 2>/dev/null)" = "$stamp_root" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$stamp_root" log -1 --format=%ct)
  else
    stamp_released=$(sed -n "s/^## ${PELMORA_VERSION//./\\.} (\([0-9-]*\))\$/\1/p" "$stamp_root/NEWS.md")
    if [ -z "$stamp_released" ]; then
      echo "${0##*/}: NEWS.md has no entry for version $PELMORA_VERSION (\"## $PELMORA_VERSION (YYYY-MM-DD)\"), to date this build by" >&2
      return 1
    fi
    SOURCE_DATE_EPOCH=$(date -u -d "$stamp_released 12:00" +%s)
  fi
fi
export SOURCE_DATE_EPOCH

# stamp_zip ZIP FOLDER NAME...: the named files and folders of FOLDER into
# ZIP as plain files, in one order, each dated SOURCE_DATE_EPOCH in UTC
# (a zip keeps local times), with the modes of a umask of 022. They are
# dated in a copy: the files in FOLDER, which may be served as they are,
# keep the time they were made, so that a server that tells a new file by
# its date serves a new build's.
stamp_zip() {
  local zip folder=$2
  zip=$(readlink -f "$1")
  shift 2
  rm -f "$zip"
  (
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    cd "$folder"
    cp -R -- "$@" "$stage/"
    cd "$stage"
    chmod -R u+rwX,go+rX,go-w "$@"
    find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    find "$@" | LC_ALL=C sort | TZ=UTC zip -X -q -@ "$zip"
  )
}
