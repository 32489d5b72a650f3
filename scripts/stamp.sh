# Sourced by the scripts that make what a player downloads: the version
# they name and the time they are dated by, so that the same commit gives
# the same bytes wherever and whenever it is built.
#   PELMORA_VERSION     the CMake project's version, the one place it is set
#   SOURCE_DATE_EPOCH   the time of the last commit, unless already set (the
#                       convention of reproducible builds); outside a git
#                       checkout, a fixed time
PELMORA_VERSION=$(sed -n 's/^project(pelmora VERSION \([0-9.]*\) .*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt")
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct 2>/dev/null || echo 1798675200)
fi
export SOURCE_DATE_EPOCH

# stamp_zip ZIP FOLDER NAME...: the named files and folders of FOLDER into
# ZIP as plain files, in one order, each dated SOURCE_DATE_EPOCH in UTC
# (a zip keeps local times), with the modes of a umask of 022.
stamp_zip() {
  local zip folder=$2
  zip=$(readlink -f "$1")
  shift 2
  rm -f "$zip"
  (
    cd "$folder"
    chmod -R u+rwX,go+rX,go-w "$@"
    find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    find "$@" | LC_ALL=C sort | TZ=UTC zip -X -q -@ "$zip"
  )
}
