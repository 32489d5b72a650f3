// The site, served on 127.0.0.1 as a host serves it, at the root or under
// a folder (prefix "/games/pelmora/"). Beside the site itself, under the
// same prefix: missing/ lacks the data file, damaged/ serves a data file
// whose font bitmap has lost its first bytes, broken/ a game whose code
// has lost its second half, and held/ keeps the data file back until
// server.release(): the page is still loading the game. server.hold()
// keeps back other requests the same way.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".webmanifest": "application/manifest+json", ".png": "image/png" };

// The names of the files in a site's folder.
const siteFiles = (dir) => fs.readdirSync(dir).filter((name) => fs.statSync(path.join(dir, name)).isFile());

function serve(site, { prefix = "/" } = {}) {
  let files, damaged, broken;
  const held = [];
  let holding = null;
  let pageStatus = 200;
  const mixed = {};
  const escaped = prefix.replace(/[/.]/g, "\\$&");
  const pattern = new RegExp(`^${escaped}(?:(missing|damaged|broken|held)/)?([^/?]*)(?:\\?.*)?$`);
  const server = http.createServer((request, response) => {
    const found = pattern.exec(request.url);
    const variant = found && found[1], name = found ? found[2] || "index.html" : request.url;
    // Answered as the server stands when it answers: a request kept back
    // gets what it holds by then.
    const answer = () => {
      let body = found ? mixed[name] || files[name] : undefined;
      if (name === "pelmora.data" && variant === "missing") body = undefined;
      if (name === "pelmora.data" && variant === "damaged") body = damaged;
      if (name === "pelmora.wasm" && variant === "broken") body = broken;
      let status = body ? 200 : 404;
      if (name === "index.html" && body && pageStatus !== 200) status = pageStatus;
      server.requests.push({ name, status });
      if (status !== 200) {
        response.writeHead(status, { "Content-Type": "text/html" });
        response.end(`<!doctype html><title>${status}</title><h1>The host answered ${status}</h1>`);
        return;
      }
      response.writeHead(200, { "Content-Type": TYPES[path.extname(name)] || "application/octet-stream" });
      response.end(body);
    };
    if ((name === "pelmora.data" && variant === "held") || (holding && holding(name))) held.push(answer);
    else answer();
  });
  // From now on, the requests for which kept(name) holds are kept
  // back (a slow host); hold() with none ends it. release() answers those
  // kept so far.
  server.hold = (kept) => { holding = kept || null; };
  server.release = () => { for (const answer of held.splice(0)) answer(); };
  server.heldCount = () => held.length;
  // The site served from now on: a new build.
  server.use = (dir) => {
    files = {};
    for (const name of siteFiles(dir)) files[name] = fs.readFileSync(path.join(dir, name));
    damaged = Buffer.from(files["pelmora.data"]);
    const at = /"filename":"\/PelmoraData\/font.bmp","start":(\d+)/.exec(files["pelmora.js"].toString());
    damaged.fill(0, Number(at[1]), Number(at[1]) + 16);
    broken = files["pelmora.wasm"].subarray(0, files["pelmora.wasm"].length >> 1);
  };
  // Files (a name, or a list of them) served from another build's folder,
  // as while an upload is half done; mix() with no name ends it.
  server.mix = (names, dir) => {
    for (const key of Object.keys(mixed)) delete mixed[key];
    for (const name of [].concat(names || [])) mixed[name] = fs.readFileSync(path.join(dir, name));
  };
  // The page itself answered with that status (503, 404), or 200 again.
  server.pageAnswer = (status) => { pageStatus = status; };
  // What was asked, in turn, and what it was answered.
  server.requests = [];
  server.asked = () => server.requests.map((r) => r.name);
  server.files = () => files;
  server.base = () => `http://127.0.0.1:${server.address().port}${prefix}`;
  // The network taken away, and given back on the same port.
  server.stop = () => new Promise((resolve) => { held.length = 0; server.close(resolve); server.closeAllConnections(); });
  server.start = (port = 0) => new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
  server.use(site);
  return server.start();
}

// The stamped worker's version, build and file hashes.
function workerRead(dir) {
  const source = fs.readFileSync(path.join(dir, "sw.js"), "utf8");
  return { version: /const VERSION = "([^"]*)"/.exec(source)[1], build: /const BUILD = "(\w+)"/.exec(source)[1],
           files: JSON.parse(/const FILES = (\{.*\});/.exec(source)[1]) };
}

// The site built again in a folder of its own and stamped as scripts/web
// stamps one: its code changed by a line at its end, or with
// { unchanged: true } from the same files, as a redeploy of the same
// sources is; with { wasm: true } its wasm changed too, by a custom
// section at its end (which the engines pass over).
function siteRebuild(site, { unchanged = false, wasm = false } = {}) {
  const rebuilt = fs.mkdtempSync(path.join(os.tmpdir(), "pelmora-rebuilt-"));
  for (const name of siteFiles(site)) fs.copyFileSync(path.join(site, name), path.join(rebuilt, name));
  const web = path.join(__dirname, "..", "..", "web");
  for (const name of ["index.html", "sw.js"]) fs.copyFileSync(path.join(web, name), path.join(rebuilt, name));
  if (!unchanged) fs.appendFileSync(path.join(rebuilt, "pelmora.js"), "\n// rebuilt\n");
  if (wasm) fs.appendFileSync(path.join(rebuilt, "pelmora.wasm"), Buffer.from([0, 8, 7, ...Buffer.from("rebuilt")]));
  execFileSync(path.join(web, "stamp"), [rebuilt, workerRead(site).version]);
  return rebuilt;
}

module.exports = { serve, siteFiles, workerRead, siteRebuild };
