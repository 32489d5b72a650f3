#!/bin/sh
# windows/uninstall_list.sh TREE: what the installer's uninstaller takes
# back of what it installed from TREE, as NSIS lines: every file, then
# every folder, the deepest first.
set -eu
cd "$1"
find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
