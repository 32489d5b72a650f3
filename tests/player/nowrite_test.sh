#!/usr/bin/env bash
# The game writes nothing: a whole scripted session (title, a game, moves,
# back to the title, a second game, quit) and a failed start run under
# strace, and no file may be opened for writing, created, renamed, linked
# or removed.
#   nowrite_test.sh E2E_DRIVER   (with the driver's PELMORA_E2E_* set)
set -u
driver=$1
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
calls=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,truncate,mknod,mknodat
PELMORA_E2E_WRAPPER="strace -f -qq -e trace=$calls -o $logs/trace" \
  "$driver" --gtest_filter='PlayerTest.TitleGameMovesAndBack:PlayerTest.MissingBitmapEndsAtOnceWithoutAWindow' ||
  { echo "0 passed, 1 failed: the session itself failed"; exit 1; }
[ -s "$logs/trace" ] || { echo "0 passed, 1 failed: strace logged nothing"; exit 1; }
written=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|^[0-9]+ +(creat|mkdir|mkdirat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|unlink|unlinkat|truncate|mknod|mknodat)\(' "$logs/trace")
if [ -n "$written" ]; then
  echo "the game wrote:"
  echo "$written"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "$(grep -c 'open' "$logs/trace") opens, all for reading"
echo "1 passed, 0 failed"
