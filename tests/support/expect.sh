# The tally of a shell test's checks, sourced by the tests that keep one:
# expect WHAT WANTED GOT counts a check, and says what failed (after the
# words in $checking, when set); check WHAT COMMAND... counts one that
# passes when the command succeeds, and fails with it (showing the file
# $check_said names, when set and not empty); finish ends the test with
# the line CI reads ("N passed, N failed"), failing if any check failed;
# until_true SECONDS COMMAND... waits for a state: the command run every
# tenth of a second until it succeeds, for that long at most.
passed=0
failures=0
expect() {
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: ${checking:+$checking: }$1: got \"$3\", expected \"$2\""
    failures=$((failures + 1))
  fi
}
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAIL: ${checking:+$checking: }$what"
    failures=$((failures + 1))
    [ ! -s "${check_said:-}" ] || sed 's/^/  said: /' "$check_said"
    return 1
  fi
}
until_true() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}
finish() {
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
  exit
}
