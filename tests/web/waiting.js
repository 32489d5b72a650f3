// A new build's worker, installed while the only open tab of the site is
// one that never hands it over (the site's icon, shown on its own), waits
// for a page to do so: it never takes a page that may still be loading its
// files. Offline then, a visit to the kept build's page leaves the waiting
// build's cache alone; and a page whose game could not start, the kept
// build being damaged, hands the new worker over: either way the next
// reload, still offline, plays the new build.
"use strict";
const fs = require("fs");
const { check, need } = require("./tally");
const { pageOpen } = require("./page");
const { serve, workerRead, siteRebuild } = require("./site");
const { titleShown } = require("./canvas");
const { visit, keptWhole, takesOver, offlineCheck, codeAsked, workerStates, cachesRead } = require("./app");

// The build's cache made, and its worker's install over (the cache is
// filled before the install ends).
const installOver = (build) => `(async () => { const r = await navigator.serviceWorker.getRegistration();
  return !!r && !r.installing && (await caches.keys()).some((key) => key.endsWith(" ${build}")); })()`;
const waitsNow = `navigator.serviceWorker.getRegistration().then((r) => !!r.waiting && r.waiting.state === "installed")`;

// The kept build visited; that tab then shows the icon; the server gets a
// new build, its code and its wasm changed, and the browser's check for a
// new worker finds it. Returns once the new build's install is over, and
// the server has stopped: offline from then on.
async function newBuildWaiting(browser, site, how) {
  const server = await serve(site);
  const built = workerRead(site);
  const icon = await visit(browser, server, how);
  await keptWhole(icon, built, how);
  need(`${how}: the tab shows the icon`, await icon.goto(server.base() + "pelmora-192.png"));
  const rebuilt = siteRebuild(site, { wasm: true }), next = workerRead(rebuilt);
  server.use(rebuilt);
  await icon.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true, () => false)");
  need(`${how}: the new build's worker installs`, await icon.untilPage(installOver(next.build), 20000),
       await icon.evaluate(workerStates));
  check(`${how}: the new worker waits for a page to hand it over`, await icon.evaluate(waitsNow), await icon.evaluate(workerStates));
  const base = server.base();
  await server.stop();
  check(`${how}, offline: the new worker still waits`, await icon.evaluate(waitsNow), await icon.evaluate(workerStates));
  return { server, base, icon, built, next, rebuilt };
}

// The page hands the new worker over; the next reload, still offline,
// plays the new build.
async function handedOver({ server, icon, next, rebuilt }, page, how) {
  await takesOver(page, next.build, `${how}: the page hands the new worker over`);
  await offlineCheck(page, server, how);
  check(`${how}: the reload plays the new build`, await codeAsked(page, next.files));
  await page.close();
  await icon.close();
  fs.rmSync(rebuilt, { recursive: true, force: true });
}

// A second tab visits the site offline: the kept build's page plays, and
// hands the new worker over; the new build's cache was left whole for it.
async function olderVisit(browser, site) {
  const how = "a visit while a new build waits";
  const waiting = await newBuildWaiting(browser, site, how), { built, next } = waiting;
  const page = await pageOpen(browser, waiting.base);
  check(`${how}: the kept build plays`, (await page.until(titleShown, 20000)) && await codeAsked(page, built.files));
  const kept = await page.evaluate(cachesRead);
  const waited = Object.keys(kept).filter((key) => key.endsWith(" " + next.build)).map((key) => kept[key]);
  check(`${how}: the new build's cache is left whole`, JSON.stringify(waited) === JSON.stringify([next.files]), JSON.stringify(kept));
  await handedOver(waiting, page, how);
}

// The kept build's wasm damaged in its cache, a second tab visits the site
// offline: its game cannot start, and the page says so and hands the new
// worker over.
async function failedStart(browser, site) {
  const how = "a failed start while a new build waits";
  const waiting = await newBuildWaiting(browser, site, how), { built } = waiting;
  await waiting.icon.evaluate(`(async () => { const key = (await caches.keys()).find((k) => k.endsWith(" ${built.build}"));
    await (await caches.open(key)).put(new URL("pelmora.wasm", location.href).href, new Response("damaged")); })()`);
  const page = await pageOpen(browser, waiting.base);
  check(`${how}: the page says the game could not start`,
        await page.untilPage('document.getElementById("said").textContent.startsWith("The game could not start")', 20000),
        await page.evaluate('document.getElementById("said").textContent'));
  await handedOver(waiting, page, how);
}

async function waitingTests(browser, site) {
  await olderVisit(browser, site);
  await failedStart(browser, site);
}

module.exports = { waitingTests };
