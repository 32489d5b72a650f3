// The checks' tally: each check passes or fails with what was seen; a
// check an engine cannot make is skipped, with the reason, never passed.
"use strict";
const tally = { passed: 0, failed: 0, skipped: 0, prefix: "" };

function check(name, ok, detail = "") {
  if (ok) tally.passed++;
  else {
    tally.failed++;
    console.log(`FAIL: ${tally.prefix}${name}${detail === "" ? "" : ": " + detail}`);
  }
  return ok;
}

// A check the rest of its group stands on (the title shown, the worker
// keeping the page): when it fails, the group ends there, rather than
// wait out every later bound on a page that cannot get there.
function need(name, ok, detail = "") {
  if (check(name, ok, detail)) return true;
  const e = new Error(`the rest of the group depends on "${name}"`);
  e.needed = true;
  throw e;
}

function skip(name, reason) {
  tally.skipped++;
  console.log(`SKIP: ${tally.prefix}${name}: ${reason}`);
}

// One group of checks: an error it throws counts as one failure, and the
// groups after it still give their verdicts.
async function group(name, run) {
  try {
    await run();
  } catch (e) {
    if (e.needed) {
      console.log(`(${tally.prefix}${name}: ${e.message}; it ends here)`);
      return;
    }
    tally.failed++;
    console.log(`FAIL: ${tally.prefix}${name}: ${e.stack}`);
  }
}

const summary = () => `${tally.passed} passed, ${tally.failed} failed, ${tally.skipped} skipped`;

module.exports = { tally, check, need, skip, group, summary };
