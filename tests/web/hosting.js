// The site as hosts serve it and visitors come back to it: served from a
// folder, the zip that the README says to upload, the host answering an
// error for the page, an upload half done while a visitor's worker
// installs, another build's page beside the worker, and no request of a
// visit failing.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { check, skip, group } = require("./tally");
const { pageOpen } = require("./page");
const { serve, siteFiles, workerRead, siteRebuild } = require("./site");
const { titleShown, dealt } = require("./canvas");
const { cachesRead, codeAsked, visit, offlineCheck, keptWhole } = require("./app");

const scopeRead = "navigator.serviceWorker.getRegistration().then((r) => r ? r.scope : null)";

// Every cache holds only whole files of the build it is named for.
async function cachesWhole(page, builds) {
  const faults = [];
  for (const [key, files] of Object.entries(await page.evaluate(cachesRead))) {
    const build = builds.find((b) => key.endsWith(" " + b.build));
    if (!build) { faults.push(`${key}: no build of that name`); continue; }
    for (const [name, hash] of Object.entries(files)) {
      if (build.files[name] !== hash) faults.push(`${key}: ${name} is ${hash}, not ${build.files[name]}`);
    }
  }
  return faults.join("; ");
}

async function folderTests(browser, site) {
  const server = await serve(site, { prefix: "/games/pelmora/" });
  const base = server.base(), how = "from a folder";
  const page = await visit(browser, server, how);
  const scope = await page.evaluate(scopeRead);
  check(`${how}: the worker's scope is the folder`, scope === base, scope);
  if (browser.can.chromium === true) {
    const { manifest } = await page.raw.send("Page.getAppManifest", {});
    check(`${how}: the manifest's start URL and scope are the folder`,
          manifest && manifest.startUrl === base && manifest.scope === base, JSON.stringify(manifest));
  } else skip(`${how}: the manifest's start URL and scope`, "Chromium's own parsed manifest");
  await page.key("space");
  check(`${how}: Space deals`, await page.until(dealt));
  await offlineCheck(page, server, how);
  await page.close();
}

async function zipTests(browser, site) {
  const unpacked = fs.mkdtempSync(path.join(os.tmpdir(), "pelmora-unzipped-"));
  execFileSync("python3", ["-m", "zipfile", "-e", path.join(site, "pelmora-web.zip"), unpacked]);
  const served = siteFiles(site).filter((name) => name !== "pelmora-web.zip").sort().join(" ");
  const zipped = siteFiles(unpacked).sort().join(" ");
  check("the zip: it holds every file of the site, and only those", zipped === served, `${zipped} against ${served}`);
  const server = await serve(unpacked);
  const page = await visit(browser, server, "the zip unpacked");
  await page.key("space");
  check("the zip unpacked: Space deals", await page.until(dealt));
  const missing = server.requests.filter((r) => r.status !== 200).map((r) => `${r.name}: ${r.status}`);
  check("the zip unpacked: every file asked for is there", missing.length === 0, missing.join(", "));
  await offlineCheck(page, server, "the zip unpacked");
  await page.close();
  fs.rmSync(unpacked, { recursive: true, force: true });
}

async function hostErrorTests(browser, site) {
  const server = await serve(site);
  const page = await visit(browser, server, "a returning visitor");
  const built = workerRead(site);
  await keptWhole(page, built, "a returning visitor");
  for (const status of [503, 404]) {
    server.pageAnswer(status);
    check(`the host answers ${status}: the page reloads`, await page.reload());
    check(`the host answers ${status}: the kept game's title appears`, await page.until(titleShown, 20000),
          await page.evaluate("document.body.innerText.slice(0, 80)"));
    await page.key("space");
    check(`the host answers ${status}: Space deals`, await page.until(dealt));
  }
  await page.close();
  await server.stop();
  // A first visit to a host answering 503: the browser shows what the
  // host said, and no game.
  const fresh = await serve(site);
  fresh.pageAnswer(503);
  const first = await pageOpen(browser, fresh.base());
  const shown = await first.evaluate('[!!document.getElementById("canvas"), document.body.innerText]');
  check("the host answers 503 to a first visit: the browser shows the host's error, no game",
        !shown[0] && shown[1].includes("The host answered 503"), JSON.stringify(shown));
  await first.close();
  await fresh.stop();
}

async function uploadTests(browser, site) {
  const server = await serve(site), how = "an upload half done";
  const page = await visit(browser, server, how);
  const built = workerRead(site);
  await keptWhole(page, built, how);
  // The new build uploaded but for one file, still the kept build's.
  const rebuilt = siteRebuild(site), next = workerRead(rebuilt);
  server.use(rebuilt);
  server.mix("pelmora.js", site);
  const updated = await page.evaluate(`navigator.serviceWorker.getRegistration().then((r) => r.update())
    .then(() => "updated", (e) => String(e))`);
  check(`${how}: the new worker is fetched`, server.asked().includes("sw.js") && updated === "updated", updated);
  check(`${how}: its install ends`, await page.untilPage(`navigator.serviceWorker.getRegistration().then((r) =>
    r.installing === null && r.waiting === null)`, 20000));
  const caches = Object.keys(await page.evaluate(cachesRead));
  check(`${how}: the install fails whole: only the kept build's cache is left`,
        caches.length === 1 && caches[0].endsWith(" " + built.build), JSON.stringify(caches));
  const whole = await cachesWhole(page, [built, next]);
  check(`${how}: no cache keeps a file under a hash it does not have`, whole === "", whole);
  await offlineCheck(page, server, how);
  check(`${how}: offline, the kept build plays`, await codeAsked(page, built.files));
  await page.close();
  fs.rmSync(rebuilt, { recursive: true, force: true });
}

// Another build's page and code on the server, beside this build's
// worker (uploaded first, or a rollback half done): the page plays that
// build, fetched for it, and the worker's cache keeps none of it under
// its own build's names; offline after, the kept build still plays.
async function otherPageTests(browser, site) {
  const server = await serve(site), how = "another build's page beside the worker";
  const page = await visit(browser, server, how);
  const built = workerRead(site);
  await keptWhole(page, built, how);
  const other = siteRebuild(site), next = workerRead(other);
  server.mix(["index.html", "pelmora.js"], other);
  check(`${how}: the page reloads`, await page.reload());
  check(`${how}: the other build's page plays`, (await page.until(titleShown, 20000)) && await codeAsked(page, next.files));
  const whole = await cachesWhole(page, [built]);
  check(`${how}: the cache keeps no file of the other build`, whole === "", whole);
  server.mix();
  await offlineCheck(page, server, how);
  check(`${how}: offline, the kept build plays`, await codeAsked(page, built.files));
  await page.close();
  fs.rmSync(other, { recursive: true, force: true });
}

async function requestsTests(browser, site) {
  const server = await serve(site), how = "a visit's requests";
  const page = await visit(browser, server, how, { watchRequests: true });
  check(`${how}: the page reloads`, await page.reload());
  check(`${how}: the title appears again`, await page.until(titleShown, 20000));
  const answered = server.requests.filter((r) => r.status !== 200).map((r) => `${r.name}: ${r.status}`);
  check(`${how}: the server answered every one`, answered.length === 0, answered.join(", "));
  await offlineCheck(page, server, how);
  if (browser.can.requests === true) {
    check(`${how}: none failed, online or offline`, page.raw.failures.length === 0, page.raw.failures.join(", "));
  } else skip(`${how}: none failed in the browser`, browser.can.requests);
  await page.close();
}

async function hostingTests(browser, site) {
  for (const tests of [folderTests, zipTests, hostErrorTests, uploadTests, otherPageTests, requestsTests]) {
    await group(`hosting, ${tests.name}`, () => tests(browser, site));
  }
}

module.exports = { hostingTests };
