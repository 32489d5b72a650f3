# Sourced by the scripts and tests that fetch from Debian's package
# archive. apt tries each download a few times before it gives up, and a
# download that still fails is told in one line by archive_said.
ARCHIVE_APT=(-o Acquire::Retries=5)
ARCHIVE_MMDEBSTRAP=(--aptopt='Acquire::Retries "5"')

# archive_said LOG: prints the line of LOG that says which download failed
# and succeeds, or prints nothing and fails when none did.
archive_said() {
  local line
  # A mirror that lacks the suite (the security archive's, given for the
  # archive's own): apt finds no Release file there.
  line=$(grep -m1 -E "^E: The repository '[^ ]+ [^ ]+ Release' does not have a Release file" "$1") && {
    sed -E "s/^E: The repository '([^ ]+) ([^ ]+) Release'.*/the mirror \1 has no suite \2: apt found no dists\/\2\/Release there/" \
      <<<"$line"
    return 0
  }
  line=$(grep -m1 -iE 'failed to fetch|unable to fetch|download failed|apt-get update .*failed|temporary failure resolving|could not resolve' \
    "$1") || return 1
  echo "a download from the package archive failed: $line"
}

# archive_mirror: prints the Debian mirror this machine's apt uses, or
# PELMORA_DEBIAN_MIRROR where that is set (a mirror nearer, or a cache).
archive_mirror() {
  local mirror=${PELMORA_DEBIAN_MIRROR:-}
  [ -z "$mirror" ] || { echo "$mirror"; return; }
  mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
  [ -n "$mirror" ] || { echo "no Debian mirror in apt's sources" >&2; return 1; }
  echo "$mirror"
}

# A cache of the archive's packages (a folder of .deb files) shared by runs
# that may go at once: archive_cache_take CACHE DIR links (or copies) what
# it holds into DIR, a run's own folder; archive_cache_keep DIR CACHE adds
# DIR's new packages to it, each whole (written aside, then moved in).
# Both hold the cache's lock, so that neither sees another's half-written
# file.
archive_cache_take() {
  local file
  mkdir -p "$1" "$2"
  (
    flock 9
    for file in "$1"/*.deb; do
      [ -e "$file" ] || continue
      ln "$file" "$2/" 2>/dev/null || cp "$file" "$2/"
    done
  ) 9>"$1.lock"
}
archive_cache_keep() {
  local file
  mkdir -p "$2"
  (
    flock 9
    for file in "$1"/*.deb; do
      [ -e "$file" ] && [ ! -e "$2/${file##*/}" ] || continue
      cp "$file" "$2/.${file##*/}.new" && mv "$2/.${file##*/}.new" "$2/${file##*/}"
    done
  ) 9>"$2.lock"
}
