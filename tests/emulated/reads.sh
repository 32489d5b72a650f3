# Sourced by the tests that judge a screen by the screen reader's read
# (screen_read.cpp): the emulated handhelds' (machine.sh) and the
# installed package's (debian/tests/play). Each is an awk program over the
# read, which exits 0 when the read holds it.
# What the screen reader finds: a row of the board (for awk), the title
# picture, a dealt game (three balls and three queue colours), the cursor
# on cell $1 $2.
board_row='length($0) == 9 && /^[.1-7?]+$/'
title='/^title 1$/ { t = 1 } END { exit !t }'
dealt="$board_row"' { n += gsub(/[1-7]/, ""); q += gsub(/\?/, "") } /^queue [1-7][1-7][1-7]$/ { ok = 1 }
       END { exit !(n == 3 && q == 0 && ok) }'
cursor_at() { echo "/^cursor $1 $2\$/ { c = 1 } END { exit !c }"; }
