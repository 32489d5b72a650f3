// A new build reaching a returning visitor on a server that tells a new
// file by its date alone, as Python's http.server does (and many static
// hosts; scripts/web --serve runs it): it answers a browser's
// If-Modified-Since with 304 Not Modified unless the file is newer. Two
// builds of other contents are made with one SOURCE_DATE_EPOCH, as every
// change not yet committed is, and put on the server in turn: as scripts/web
// leaves its folder, and unpacked from their zips, whose members carry that
// one date alike. Within two reloads the visitor has the new page and its
// game, one cache, the new build's, and then plays it offline; a visitor
// whose browser keeps no service worker gets the new page too.
"use strict";
const { execFileSync, spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { check, need, skip } = require("./tally");
const { pageOpen } = require("./page");
const { siteFiles, workerRead, siteRebuild } = require("./site");
const { titleShown } = require("./canvas");
const { processKeep } = require("./engines/process");
const { cachesRead, offlineCheck, takesOver, onlyCache } = require("./app");

const ROOT = path.join(__dirname, "..", "..");
// One time for both builds: the one scripts/web dates this checkout by.
const EPOCH = execFileSync("bash", ["-c", '. "$1/scripts/stamp.sh" && echo "$SOURCE_DATE_EPOCH"', "_", ROOT],
                           { encoding: "utf8" }).trim();

// The files of a site that scripts/web zips: all but the zip itself.
const zipped = (dir) => siteFiles(dir).filter((name) => !name.endsWith(".zip"));

// A rebuilt site (site.js) zipped as scripts/web zips its own, into
// DIR/pelmora-web.zip, by the one stamp_zip the downloads are made with.
function siteZip(dir) {
  execFileSync("bash", ["-c", '. "$1/scripts/stamp.sh" && stamp_zip "$2/pelmora-web.zip" "$2" "${@:3}"', "_", ROOT, dir,
                        ...zipped(dir)], { env: { ...process.env, SOURCE_DATE_EPOCH: EPOCH } });
}

// Python's http.server on a folder of its own, on 127.0.0.1: put(dir)
// copies a site's files in with their times (as cp -p or rsync -t upload
// them), unzip(zip) unpacks one there as unzip does (its members' times).
async function dateServe() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "pelmora-dated-"));
  const clear = () => { for (const name of siteFiles(folder)) fs.rmSync(path.join(folder, name)); };
  let child, port = 0;
  const server = {
    put(dir) {
      clear();
      for (const name of zipped(dir)) {
        fs.copyFileSync(path.join(dir, name), path.join(folder, name));
        const { atime, mtime } = fs.statSync(path.join(dir, name));
        fs.utimesSync(path.join(folder, name), atime, mtime);
      }
    },
    unzip(zip) {
      clear();
      execFileSync("unzip", ["-q", "-o", zip, "-d", folder]);
    },
    base: () => `http://127.0.0.1:${port}/`,
    start: () => new Promise((resolve, reject) => {
      child = processKeep(spawn("python3", ["-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder,
                                            String(port)], { stdio: ["ignore", "pipe", "ignore"] }), false);
      let said = "";
      const timer = setTimeout(() => reject(new Error(`http.server said no port within 10 s: ${said}`)), 10000);
      child.stdout.on("data", (chunk) => {
        said += chunk;
        const found = /port (\d+)/.exec(said);
        if (found) { clearTimeout(timer); port = Number(found[1]); resolve(server); }
      });
    }),
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once("exit", () => resolve());
      child.kill();
    }),
    end: async () => { await server.stop(); fs.rmSync(folder, { recursive: true, force: true }); },
  };
  return server.start();
}

// Until the clock is a second past every file of dir: a file written then
// is newer, by the date such a server tells it by.
async function secondPast(dir) {
  const newest = Math.max(...zipped(dir).map((name) => Math.floor(fs.statSync(path.join(dir, name)).mtimeMs / 1000)));
  const end = Date.now() + 5000;
  while (Math.floor(Date.now() / 1000) <= newest && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
}

// The page's code is the new build's: asked for by its hash, and its text.
const codeIs = (page, next) => page.evaluate(`(async () => {
  const src = [...document.scripts].map((s) => s.src).find((s) => s.includes("pelmora.js"));
  return !!src && src.endsWith("?h=${next.files["pelmora.js"]}") && (await (await fetch(src)).text()).endsWith("// rebuilt\\n"); })()`);

// how | the builds put on the server as: "folder" (as scripts/web leaves
// it) or "zip" (unpacked) | a browser without service workers
async function updateCase(browser, site, how, as, noWorkers) {
  const first = siteRebuild(site, { unchanged: true });
  siteZip(first);
  const server = await dateServe();
  const put = (dir) => (as === "zip" ? server.unzip(path.join(dir, "pelmora-web.zip")) : server.put(dir));
  put(first);
  const page = await pageOpen(browser, server.base(), { noWorkers });
  need(`${how}: the title appears`, await page.until(titleShown, 20000));
  if (!noWorkers) {
    need(`${how}: the worker keeps the page`,
          await page.untilPage("navigator.serviceWorker.controller !== null", 20000));
  }
  await secondPast(first);
  const rebuilt = siteRebuild(site);
  siteZip(rebuilt);
  const next = workerRead(rebuilt);
  put(rebuilt);
  let reloads = 0, updated = false;
  while (!updated && reloads < 2) {
    reloads++;
    if (!(await page.reload()) || !(await page.until(titleShown, 20000))) continue;
    updated = await codeIs(page, next).catch(() => false);
  }
  check(`${how}: the new page and its game within two reloads`, updated, `${reloads} reloads`);
  if (!noWorkers) {
    await takesOver(page, next.build, `${how}: the new build's worker takes over`);
    await offlineCheck(page, server, how);
    check(`${how}, the next visit: one cache left, the new build's`, await page.untilPage(onlyCache(next.build), 20000),
          JSON.stringify(Object.keys(await page.evaluate(cachesRead))));
    check(`${how}: it keeps the new build's files whole`,
          JSON.stringify(Object.values(await page.evaluate(cachesRead))) === JSON.stringify([next.files]));
  }
  await page.close();
  await server.end();
  for (const dir of [first, rebuilt]) fs.rmSync(dir, { recursive: true, force: true });
}

async function updateTests(browser, site) {
  await updateCase(browser, site, "updated on a server that dates, as scripts/web leaves it", "folder", false);
  await updateCase(browser, site, "updated on a server that dates, from the zip", "zip", false);
  if (browser.can.noWorkers === true) {
    await updateCase(browser, site, "updated on a server that dates, no workers", "folder", true);
  } else skip("updated on a server that dates, no workers", browser.can.noWorkers);
}

module.exports = { updateTests };
