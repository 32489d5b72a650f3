# Sourced by the scripts that build sdl12-compat, SDL 1.2 over SDL2, for a
# platform of their own (scripts/port, scripts/windows): the source the
# project pins, checked, kept in the script's cache, and the date its build
# gives itself.
compat_version=1.2.68
compat_name=sdl12-compat-release-$compat_version
# SHA-256 of the source's tar stream (gzip -dc FILE | sha256sum): the same
# for the upstream site's archive of the tag and for a copy made by git
# archive, whatever their gzip bytes.
compat_tar_sha256=0dcf3c295799a243d4c0a772e896fc8a145ee455be5b4908bf5469fd6319306d

# compat_check SOURCE KEPT: succeeds when SOURCE is the pinned source;
# otherwise says in one line what is wrong, or what to fetch and where to
# keep it (KEPT), and fails.
compat_check() {
  local script=scripts/${0##*/}
  if [ ! -f "$1" ]; then
    echo "$script: needs sdl12-compat $compat_version's source: download the archive of the tag release-$compat_version" \
      "of libsdl-org/sdl12-compat (https://github.com/libsdl-org/sdl12-compat/archive/refs/tags/release-$compat_version.tar.gz)" \
      "to $2, or name it with --source FILE" >&2
    return 1
  fi
  if [ "$(gzip -dc "$1" 2>/dev/null | sha256sum | cut -d' ' -f1)" != "$compat_tar_sha256" ]; then
    echo "$script: $1 is not sdl12-compat $compat_version's source (its tar stream's SHA-256 is not $compat_tar_sha256)" >&2
    return 1
  fi
}

# compat_keep SOURCE KEPT: a checked SOURCE kept as KEPT, where later runs
# find it.
compat_keep() {
  [ "$(readlink -f "$1")" = "$(readlink -f "$2")" ] || { cp "$1" "$2.new" && mv -f "$2.new" "$2"; }
}

# compat_built_on FILE: the header that sdl12-compat is built with, which
# gives its built-on date and time as the last commit's, so that the same
# sources give the same library.
compat_built_on() {
  {
    echo "#define __DATE__ \"$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%b %e %Y')\""
    echo "#define __TIME__ \"$(date -u -d "@$SOURCE_DATE_EPOCH" +%T)\""
  } >"$1"
}
