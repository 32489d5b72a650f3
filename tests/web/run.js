// The web page as a player meets it, in the three browser engines its
// players use: Chromium (Blink) over its DevTools protocol, Firefox
// (Gecko) over WebDriver BiDi, and WebKitGTK over classic WebDriver. The
// page is served from 127.0.0.1; keys, taps and a gamepad reach it; the
// canvas's pixels are read back and compared with the game's own bitmaps.
// Every wait watches the page and is bounded.
//   node tests/web/run.js [--engine NAME]... SITE_DIR ART_DIR          the tests
//   node tests/web/run.js [--engine NAME]... --bench SITE_DIR ART_DIR  frames and busy time
// NAME is chromium, gecko or webkit (all three by default). SITE_DIR holds
// index.html and what it loads (scripts/web), ART_DIR the bitmaps it was
// built with. Each engine runs with a profile folder of its own, and ends
// with its process group. All that the tests write goes in one temporary
// folder (TMPDIR, for the browsers too), removed when they end, as when a
// signal (CI's time limit, Ctrl-C) ends them: every process they started
// ends first.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { tally, group, summary } = require("./tally");
const { serve } = require("./site");
const { artLoad } = require("./canvas");
const { playTests } = require("./play");
const { appTests } = require("./app");
const { hostingTests } = require("./hosting");
const { updateTests } = require("./update");
const { waitingTests } = require("./waiting");
const { bench } = require("./bench");
const { processesEnd } = require("./engines/process");

const TMP = fs.mkdtempSync(path.join(os.tmpdir(), "pelmora-web-"));
process.env.TMPDIR = TMP;
process.on("exit", () => fs.rmSync(TMP, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 }));
for (const [signal, number] of Object.entries({ SIGHUP: 1, SIGINT: 2, SIGTERM: 15 })) {
  process.on(signal, () => {
    console.log(`run.js: ended by ${signal}; ending what it started`);
    processesEnd().finally(() => process.exit(128 + number));
  });
}

const ENGINES = ["chromium", "gecko", "webkit"];

async function engineRun(name, site, benchmark) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `pelmora-${name}-`));
  const server = await serve(site);
  const started = Date.now();
  let browser;
  tally.prefix = name + ": ";
  try {
    browser = await require(`./engines/${name}`).start(profile);
    if (benchmark) await bench(browser, server.base());
    else {
      await group("play", () => playTests(browser, server));
      await group("app", () => appTests(browser, site));
      await group("hosting", () => hostingTests(browser, site));
      await group("updates", () => updateTests(browser, site));
      await group("a new build waiting", () => waitingTests(browser, site));
    }
  } catch (e) {
    tally.failed++;
    console.log(`FAIL: ${name}: ${e.stack}`);
    if (browser) console.log(`${name} said last:\n${browser.output()}`);
  } finally {
    if (browser) await browser.close();
    await server.stop();
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
  }
  console.log(`${name}: done in ${((Date.now() - started) / 1000).toFixed(0)} s`);
}

(async () => {
  const args = process.argv.slice(2), engines = [];
  while (args[0] === "--engine") {
    if (!ENGINES.includes(args[1])) { console.error(`run.js: no engine "${args[1]}" (${ENGINES.join(", ")})`); process.exit(2); }
    engines.push(args[1]);
    args.splice(0, 2);
  }
  const benchmark = args[0] === "--bench";
  if (benchmark) args.shift();
  const [site, artDir] = args;
  if (!site || !artDir || args.length > 2) {
    console.error("usage: run.js [--engine NAME]... [--bench] SITE_DIR ART_DIR");
    process.exit(2);
  }
  artLoad(artDir);
  for (const name of engines.length ? engines : ENGINES) await engineRun(name, site, benchmark);
  if (!benchmark) console.log(summary());
  process.exit(tally.failed ? 1 : 0);
})();
