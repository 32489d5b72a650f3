// The page as an app: installable, kept for play offline after one visit,
// updated whole for a returning visitor, never served a damaged file, and
// played online where the browser has no service workers.
"use strict";
const fs = require("fs");
const zlib = require("zlib");
const { check, need, skip } = require("./tally");
const { pageOpen } = require("./page");
const path = require("path");
const { serve, siteFiles, workerRead, siteRebuild } = require("./site");
const { titleShown, dealt } = require("./canvas");

// The first 16 hex digits of the SHA-256 of a buffer, in the page.
const HASH_OF = `const hashOf = async (bytes) => [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))]
  .slice(0, 8).map((b) => b.toString(16).padStart(2, "0")).join("");`;

// The pelmora caches the page's origin holds, and the hashes of what each keeps.
const cachesRead = `(async () => { ${HASH_OF} const out = {};
  for (const key of await caches.keys()) {
    const cache = await caches.open(key); out[key] = {};
    for (const request of await cache.keys()) {
      out[key][new URL(request.url).pathname.split("/").pop()] = await hashOf(await (await cache.match(request)).arrayBuffer());
    }
  }
  return out; })()`;

// Whether the page runs the build of these files: its code asked for by
// that build's hash.
const codeAsked = (page, files) =>
  page.evaluate(`[...document.scripts].some((s) => s.src.endsWith("pelmora.js?h=${files["pelmora.js"]}"))`);

// The build's worker in charge of the page's registration, and none on its
// way: its cache made (an install fills it before the worker waits) and no
// worker installing or waiting.
const workerSettled = (build) => `(async () => { const r = await navigator.serviceWorker.getRegistration();
  return !!r && !!r.active && r.active.state === "activated" && !r.installing && !r.waiting &&
    (await caches.keys()).some((key) => key.endsWith(" ${build}")); })()`;

// What a wait for the worker saw: the registration's workers' states, the
// page's controller, and the caches.
const workerStates = `(async () => { const r = await navigator.serviceWorker.getRegistration();
  const state = (w) => (w ? w.state : null);
  return JSON.stringify({ installing: r && state(r.installing), waiting: r && state(r.waiting), active: r && state(r.active),
    controlled: !!navigator.serviceWorker.controller, caches: await caches.keys() }); })()`;

// Waits for the build's worker to take over from the page's handing over;
// a wait that runs out says what it saw, and whether a second handing
// over, asked by the test, then did it.
async function takesOver(page, build, what) {
  if (await page.untilPage(workerSettled(build), 60000)) return check(what, true);
  const seen = await page.evaluate(workerStates);
  await page.evaluate(`navigator.serviceWorker.getRegistration().then((r) => { if (r && r.waiting) r.waiting.postMessage("take over"); })`);
  const again = await page.untilPage(workerSettled(build), 10000);
  return check(what, false, `${seen}; handed over again by the test: ${again ? "it took over" : await page.evaluate(workerStates)}`);
}

// Waits for the worker to keep the build whole, and only it.
const keptWhole = (page, built, how) => page.untilPage(`(${cachesRead}).then((c) =>
  JSON.stringify(Object.values(c)) === ${JSON.stringify(JSON.stringify([built.files]))})`, 20000)
  .then((whole) => check(`${how}: the build is kept whole`, whole));

// One cache left, the build's.
const onlyCache = (build) => `(async () => { const c = await caches.keys(); return c.length === 1 && c[0].endsWith(" ${build}"); })()`;

// A first visit: the title, and the worker keeping the page.
async function visit(browser, server, how, options = {}) {
  const page = await pageOpen(browser, server.base(), options);
  need(`${how}: the title appears`, await page.until(titleShown, 20000));
  need(`${how}: the worker keeps the page`, await page.untilPage("navigator.serviceWorker.controller !== null", 20000));
  return page;
}

// Offline: the server gone, the page reloaded, and a game dealt.
async function offlineCheck(page, server, how) {
  await server.stop();
  need(`${how} offline: the page reloads`, await page.reload());
  need(`${how} offline: the title appears`, await page.until(titleShown, 20000));
  await page.key("space");
  check(`${how} offline: Space deals`, await page.until(dealt));
}

// A page of one build left open while the next build's worker is found
// (the browser's own check, asked here of the registration) and takes it,
// as it takes a page still loading: offline then, every file of the open
// page's own build comes whole, from the cache of that build the new
// worker keeps for it; the next visit, still offline, plays the new build,
// and the older cache goes.
async function takenOpen(browser, site) {
  const server = await serve(site);
  const built = workerRead(site);
  const page = await visit(browser, server, "taken open");
  const rebuilt = siteRebuild(site);
  const next = workerRead(rebuilt);
  server.use(rebuilt);
  await page.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true, () => false)");
  await takesOver(page, next.build, "taken open: the new build's worker takes the open page");
  await server.stop();
  const own = await page.evaluate(`(async () => { ${HASH_OF} const out = {};
    for (const [name, hash] of Object.entries(${JSON.stringify(built.files)})) {
      try {
        const response = await fetch(name + "?h=" + hash);
        out[name] = response.ok ? await hashOf(await response.arrayBuffer()) : "status " + response.status;
      } catch (e) { out[name] = "not answered"; }
    }
    return out; })()`);
  check("taken open, offline: the open page's own build's files, each whole", JSON.stringify(own) === JSON.stringify(built.files),
        JSON.stringify(own));
  await offlineCheck(page, server, "taken open");
  check("taken open, the next visit offline: the new build's code", await codeAsked(page, next.files));
  check("taken open, the next visit: one cache left, the new build's, whole",
        (await page.untilPage(onlyCache(next.build), 20000)) &&
        JSON.stringify(Object.values(await page.evaluate(cachesRead))) === JSON.stringify([next.files]),
        JSON.stringify(await page.evaluate(cachesRead)));
  await page.close();
  fs.rmSync(rebuilt, { recursive: true, force: true });
}

async function appTests(browser, site) {
  // A server of its own, which can be stopped and given a new build.
  const server = await serve(site);
  const port = server.address().port;
  const built = workerRead(site);
  const page = await visit(browser, server, "app");
  // What a visit costs, gzipped, against budgets a little above what the
  // page loads today (148.8, 132.1 and 44.0 KB): a change that grows the
  // game's code by a tenth breaks them. All that a first visit loads,
  // the worker's own loads included; the page and the game alone; and
  // the wasm, which the engine also compiles at every load (113.6 KB).
  const first = [...new Set(server.asked())];
  const gzipped = (names) => names.reduce((sum, name) => sum + zlib.gzipSync(server.files()[name] || "", { level: 9 }).length, 0);
  console.log(`${browser.name}: a first visit loads ${first.join(" ")}: ${(gzipped(first) / 1024).toFixed(1)} KB gzipped`);
  // what | the files | at most, KB gzipped
  for (const [what, names, budget] of [
    ["a first visit", first, 152],
    ["the page and the game", ["index.html", "pelmora.js", "pelmora.wasm", "pelmora.data"], 136],
    ["the wasm", ["pelmora.wasm"], 46],
  ]) {
    const size = gzipped(names);
    check(`app: ${what} loads at most ${budget} KB gzipped`, size <= budget * 1024, `${(size / 1024).toFixed(1)} KB`);
  }
  const wasm = (server.files()["pelmora.wasm"] || "").length;
  check("app: the wasm is at most 120 KB to compile", wasm > 0 && wasm <= 120 * 1024, `${(wasm / 1024).toFixed(1)} KB`);
  if (browser.can.chromium === true) {
    const { installabilityErrors } = await page.raw.send("Page.getInstallabilityErrors");
    check("app: Chromium finds nothing against installing it", installabilityErrors.length === 0,
          JSON.stringify(installabilityErrors));
  } else skip("app: nothing against installing it", "Chromium's own installability check");
  const icons = await page.evaluate(`(async () => {
    const manifest = await (await fetch("manifest.webmanifest")).json(), out = [];
    for (const icon of manifest.icons) {
      const bitmap = await createImageBitmap(await (await fetch(icon.src)).blob());
      out.push([icon.src, icon.sizes, bitmap.width + "x" + bitmap.height, icon.purpose || "any"]);
    }
    return out; })()`);
  for (const [src, sizes, real] of icons) check(`app: ${src} is the ${sizes} it claims`, sizes === real, real);
  check("app: icons of 192 and 512 pixels, one maskable",
        ["192x192", "512x512"].every((s) => icons.some((i) => i[1] === s)) && icons.some((i) => i[3].includes("maskable")),
        JSON.stringify(icons));
  check("app: the cache keeps this build's files whole", JSON.stringify(Object.values(await page.evaluate(cachesRead))) ===
        JSON.stringify([built.files]), JSON.stringify(await page.evaluate(cachesRead)));
  await offlineCheck(page, server, "app");

  // The same sources built and put on the same server again: the same
  // build, and a returning visitor downloads nothing new (the page itself
  // and the worker's script are asked at every visit, to find a new build).
  const same = siteRebuild(site, { unchanged: true });
  check("app redeployed unchanged: the same build, file for file",
        siteFiles(site).every((name) => fs.readFileSync(path.join(site, name)).equals(fs.readFileSync(path.join(same, name)))),
        JSON.stringify(workerRead(same)));
  server.use(same);
  await server.start(port);
  server.requests.length = 0;
  check("app redeployed unchanged: the page reloads", await page.reload());
  check("app redeployed unchanged: the title appears", await page.until(titleShown, 20000));
  await page.untilPage("navigator.serviceWorker.controller !== null", 20000);
  const fetched = server.asked().filter((name) => name !== "index.html" && name !== "sw.js");
  check("app redeployed unchanged: nothing asked of the server but the page and the worker's script",
        fetched.length === 0, fetched.join(" "));
  check("app redeployed unchanged: the one cache, as it was",
        JSON.stringify(Object.values(await page.evaluate(cachesRead))) === JSON.stringify([built.files]));
  await server.stop();
  fs.rmSync(same, { recursive: true, force: true });

  // A new build with one file changed, on the same server: the next visit
  // has all of the new build's files, and the old cache goes.
  // Beside it on the same host, the caches of others, which the old
  // cache's going leaves alone: another app's, and another copy of the
  // game's, in a folder below this one. The server is slow to give the
  // worker's script: the page and its game come all the same, the look
  // for a new worker going on beside them.
  const rebuilt = siteRebuild(site);
  const next = workerRead(rebuilt);
  const others = ["another app's files", `pelmora http://127.0.0.1:${port}/games/pelmora/ ${built.version} ${built.build}`];
  await page.evaluate(`Promise.all(${JSON.stringify(others)}.map((key) =>
    caches.open(key).then((cache) => cache.put("/theirs", new Response("theirs"))))).then(() => true)`);
  server.use(rebuilt);
  server.hold((name) => name === "sw.js");
  await server.start(port);
  check("app updated: the page reloads", await page.reload());
  check("app updated: the title appears", await page.until(titleShown, 20000));
  check("app updated: the page and its game came while the server kept the worker's script back", server.heldCount() > 0);
  server.hold();
  server.release();
  check("app updated: the page's code is the new build's", await page.evaluate(`(async () => {
    const src = [...document.scripts].map((s) => s.src).find((s) => s.includes("pelmora.js"));
    return src.endsWith("?h=${next.files["pelmora.js"]}") && (await (await fetch(src)).text()).endsWith("// rebuilt\\n"); })()`));
  const loaded = await page.evaluate('performance.getEntriesByType("resource").map((e) => e.name.split("/").pop()).join(" ")');
  check("app updated: its wasm and data asked for by the new build's hashes",
        loaded.includes("pelmora.wasm?h=" + next.files["pelmora.wasm"]) && loaded.includes("pelmora.data?h=" + next.files["pelmora.data"]),
        loaded);
  await takesOver(page, next.build, "app updated: the new build's worker takes over");
  check("app updated, the next visit: the page reloads", await page.reload());
  check("app updated, the next visit: the title appears", await page.until(titleShown, 20000));
  const left = JSON.stringify([...others, `pelmora ${server.base()} ${next.version} ${next.build}`].sort());
  check("app updated, the next visit: the old cache is gone, the new one in use, the others' kept",
        await page.untilPage(`caches.keys().then((keys) => JSON.stringify(keys.sort()) === ${JSON.stringify(left)})`, 20000),
        JSON.stringify(Object.keys(await page.evaluate(cachesRead))));
  await page.evaluate(`Promise.all(${JSON.stringify(others)}.map((key) => caches.delete(key))).then(() => true)`);
  check("app updated: the new cache keeps the new build's files whole",
        JSON.stringify(Object.values(await page.evaluate(cachesRead))) === JSON.stringify([next.files]));

  // A damaged file in the cache is never served: the page gets it from
  // the network, and the cache keeps it whole again.
  await page.evaluate(`(async () => { const key = (await caches.keys())[0];
    await (await caches.open(key)).put(new URL("pelmora.wasm", location.href).href, new Response("damaged")); })()`);
  check("app, a damaged cache: the page reloads", await page.reload());
  check("app, a damaged cache: the title appears", await page.until(titleShown, 20000));
  await page.key("space");
  check("app, a damaged cache: Space deals", await page.until(dealt));
  check("app, a damaged cache: the cache holds the file whole again",
        (Object.values(await page.evaluate(cachesRead))[0] || {})["pelmora.wasm"] === next.files["pelmora.wasm"]);
  await page.close();
  await server.stop();
  fs.rmSync(rebuilt, { recursive: true, force: true });

  await takenOpen(browser, site);

  // Where there are no service workers, it plays online.
  if (browser.can.noWorkers === true) {
    const plain = await serve(site);
    const page = await pageOpen(browser, plain.base(), { noWorkers: true });
    check("no workers: the title appears", await page.until(titleShown, 20000));
    await page.key("space");
    check("no workers: Space deals", await page.until(dealt));
    await page.close();
    await plain.stop();
  } else skip("no workers: it plays online", browser.can.noWorkers);
}

module.exports = { appTests, cachesRead, codeAsked, visit, offlineCheck, takesOver, onlyCache, keptWhole, workerStates };
