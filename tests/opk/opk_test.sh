#!/usr/bin/env bash
# What scripts/opk makes, checked off the device:
#   opk_test.sh run CPU KIND OPK_DIR    KIND: opk (the OPK's game on the
#        musl sysroot) or static. Under qemu-mipsel -cpu CPU with SDL's
#        dummy video driver: without its data the game ends with 253; in
#        the OPK's root it starts, runs its main loop, and ends with 0 on
#        SIGTERM, which SDL turns into a quit request.
#   opk_test.sh isa OPK_DIR DEBIAN_GAME   no MIPS32r2-only instruction in
#        either binary, and some in the game of Debian's own cross build.
#   opk_test.sh image OPK_DIR   the OPK: gzip, its files, its menu entry;
#        the static tarball's files; the licence in both.
#   opk_test.sh needed OPK_DIR  the OPK's game needs only SDL and musl.
set -u
licence=$(dirname "$(readlink -f "$0")")/../../LICENSE
work=$(mktemp -d)
trap 'kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT
pid=
. "$(dirname "$0")/../support/expect.sh"

# The instructions that MIPS32 release 1 lacks (release 2 and later, or a
# 64-bit FPU), as objdump spells them. rdhwr is left out: musl reads its
# thread pointer with it, and the kernel emulates it on release 1.
r2_only='ins|ext|seh|seb|wsbh|rotr|rotrv|di|ei|ehb|synci|jalr\.hb|jr\.hb|rdpgpr|wrpgpr|mfhc1|mthc1|madd\.[sd]|msub\.[sd]|nmadd\.[sd]|nmsub\.[sd]|lwxc1|swxc1|ldxc1|sdxc1|luxc1|suxc1|prefx|cvt\.l\.[sd]|cvt\.[sd]\.l|trunc\.l\.[sd]|round\.l\.[sd]|floor\.l\.[sd]|ceil\.l\.[sd]'
r2_count() {
  mipsel-linux-gnu-objdump -d "$1" | awk -v re="^($r2_only)\$" '$3 ~ re { n++ } END { print n + 0 }'
}

case $1 in
  run)
    cpu=$2 kind=$3 dir=$(readlink -f "$4")
    if [ "$kind" = opk ]; then
      qemu=(qemu-mipsel -cpu "$cpu" -L "$dir/sysroot") game=$dir/opk-root/pelmora
    else
      qemu=(qemu-mipsel -cpu "$cpu") game=$dir/pelmora-static
    fi
    export SDL_VIDEODRIVER=dummy
    (cd "$work" && timeout 120 "${qemu[@]}" "$game" </dev/null >/dev/null 2>&1)
    expect "$cpu $kind without its data" 253 $?

    # In the OPK's root, with qemu logging the game's system calls: the
    # main loop has begun once the title is read and the loop's pauses
    # follow.
    (cd "$dir/opk-root" && exec "${qemu[@]}" -strace "$game" </dev/null >/dev/null 2>"$work/calls") &
    pid=$!
    looping=no
    for _ in $(seq 600); do
      if awk '/PelmoraData\/title\.bmp/ { read = 1 } read && /nanosleep/ { pauses++ }
              END { exit !(pauses >= 3) }' "$work/calls" 2>/dev/null; then
        looping=yes
        break
      fi
      kill -0 $pid 2>/dev/null || break
      sleep 0.1
    done
    expect "$cpu $kind reaches its main loop" yes $looping
    kill -TERM $pid 2>/dev/null
    status=timeout
    for _ in $(seq 300); do
      if ! kill -0 $pid 2>/dev/null; then
        wait $pid
        status=$?
        break
      fi
      sleep 0.1
    done
    expect "$cpu $kind ends on SIGTERM" 0 "$status"
    ;;
  isa)
    dir=$2 debian=$3
    expect "release-2 instructions in the OPK's game" 0 "$(r2_count "$dir/opk-root/pelmora")"
    expect "release-2 instructions in the static game" 0 "$(r2_count "$dir/pelmora-static")"
    [ -f "$debian" ] || { echo "FAIL: no Debian cross build at $debian (scripts/cross-test mipsel)"; failures=$((failures + 1)); finish; }
    found=$(r2_count "$debian")
    expect "the scan finds release-2 instructions in Debian's cross build ($found)" yes "$([ "$found" -gt 0 ] && echo yes)"
    ;;
  image)
    opk=$2/pelmora.opk
    expect "compression" gzip "$(unsquashfs -s "$opk" | sed -n 's/^Compression //p')"
    expect "files" "LICENSE PelmoraData/font.bmp PelmoraData/sprites.bmp PelmoraData/title.bmp default.lepus.desktop pelmora pelmora.png" \
      "$(unsquashfs -lc "$opk" | sed 's|^squashfs-root/||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
    unsquashfs -q -d "$work/root" "$opk" >/dev/null
    entry=$work/root/default.lepus.desktop
    expect "entry's first line" "[Desktop Entry]" "$(head -n1 "$entry")"
    for pair in Name=Pelmora Type=Application Exec=pelmora Icon=pelmora Terminal=false \
      Categories=games\; X-OD-NeedsDownscaling=true; do
      expect "entry's ${pair%%=*}" "$pair" "$(grep "^${pair%%=*}=" "$entry")"
    done
    expect "entry's Comment" yes "$(grep -q '^Comment=..' "$entry" && echo yes)"
    expect "icon" "32 x 32" "$(file "$work/root/pelmora.png" | grep -o '32 x 32')"
    expect "the game runs from the root" yes "$([ -x "$work/root/pelmora" ] && echo yes)"
    expect "the OPK's licence is the game's" yes "$(cmp -s "$work/root/LICENSE" "$licence" && echo yes)"
    # The static build's tarball: one folder with the game, its data, the
    # licence and a note on SDL's.
    tarball=$2/pelmora-static.tar.gz
    expect "tarball's files" "pelmora/LICENSE pelmora/PelmoraData/font.bmp pelmora/PelmoraData/sprites.bmp pelmora/PelmoraData/title.bmp pelmora/README.txt pelmora/pelmora" \
      "$(tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
    mkdir "$work/tarball"
    tar -xzf "$tarball" -C "$work/tarball"
    expect "the tarball's licence is the game's" yes "$(cmp -s "$work/tarball/pelmora/LICENSE" "$licence" && echo yes)"
    expect "the tarball's note names SDL's licence" yes "$(grep -q 'GNU LGPL 2.1' "$work/tarball/pelmora/README.txt" && echo yes)"
    ;;
  needed)
    game=$2/opk-root/pelmora
    expect "NEEDED" "libSDL-1.2.so.0 libc.so" \
      "$(mipsel-linux-gnu-readelf -d "$game" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ' | sed 's/ $//')"
    expect "interpreter" /lib/ld-musl-mipsel.so.1 \
      "$(mipsel-linux-gnu-readelf -l "$game" | sed -n 's/.*interpreter: \(.*\)\]/\1/p')"
    ;;
  *)
    echo "usage: opk_test.sh run CPU KIND DIR | isa DIR DEBIAN_GAME | image DIR | needed DIR" >&2
    exit 2
    ;;
esac
finish
