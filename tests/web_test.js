// The web page as a player meets it, in Debian's headless Chromium driven
// over the DevTools protocol: the page served from 127.0.0.1, keys, taps
// and a gamepad sent to it, and the canvas's pixels read back and compared
// with the game's own bitmaps. Every wait watches the page and is bounded.
//   node tests/web_test.js SITE_DIR ART_DIR        the tests
//   node tests/web_test.js --bench SITE_DIR ART_DIR   frames and busy time
// SITE_DIR holds index.html and what it loads (scripts/web), ART_DIR the
// bitmaps it was built with. PELMORA_CHROMIUM names the browser (chromium).
"use strict";
const { execFileSync, spawn } = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const WebSocket = require("ws");

// ---- the site, served on 127.0.0.1 -----------------------------------------
// Besides the site itself: /missing/ lacks the data file, /damaged/
// serves a data file whose font bitmap has lost its first bytes, /broken/
// a game whose code has lost its second half, and /held/ keeps the data
// file back until server.release(): the page is still loading the game.
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

// The names of the files in a site's folder.
const siteFiles = (dir) => fs.readdirSync(dir).filter((name) => fs.statSync(path.join(dir, name)).isFile());

function serve(site) {
  let files, damaged, broken;
  const held = [];
  const server = http.createServer((request, response) => {
    const [, variant, asked] = /^\/(?:(missing|damaged|broken|held)\/)?([^/?]*)/.exec(request.url);
    const name = asked || "index.html";
    server.asked.push(name);
    let body = files[name];
    if (name === "pelmora.data" && variant === "missing") body = undefined;
    if (name === "pelmora.data" && variant === "damaged") body = damaged;
    if (name === "pelmora.wasm" && variant === "broken") body = broken;
    if (!body) {
      response.writeHead(404);
      response.end();
      return;
    }
    const answer = () => {
      response.writeHead(200, { "Content-Type": TYPES[path.extname(name)] || "application/octet-stream" });
      response.end(body);
    };
    if (name === "pelmora.data" && variant === "held") held.push(answer);
    else answer();
  });
  server.release = () => { for (const answer of held.splice(0)) answer(); };
  // The site served from now on: a new build.
  server.use = (dir) => {
    files = {};
    for (const name of siteFiles(dir)) files[name] = fs.readFileSync(path.join(dir, name));
    damaged = Buffer.from(files["pelmora.data"]);
    const at = /"filename":"\/PelmoraData\/font.bmp","start":(\d+)/.exec(files["pelmora.js"].toString());
    damaged.fill(0, Number(at[1]), Number(at[1]) + 16);
    broken = files["pelmora.wasm"].subarray(0, files["pelmora.wasm"].length >> 1);
  };
  // The names asked for, in turn.
  server.asked = [];
  server.files = () => files;
  // The network taken away, and given back on the same port.
  server.stop = () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); });
  server.start = (port = 0) => new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
  server.use(site);
  return server.start();
}

// ---- the browser, over the DevTools protocol -------------------------------
async function browserStart() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pelmora-chromium-"));
  const args = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--remote-debugging-port=0", "--user-data-dir=" + profile,
                "--window-size=1280,720", "about:blank"];
  // Chromium will not start as root with its sandbox; players are not root.
  if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
  // In a process group of its own, so that its helpers end with it.
  const child = spawn(process.env.PELMORA_CHROMIUM || "chromium", args,
                      { stdio: ["ignore", "ignore", "pipe"], detached: true });
  const address = await new Promise((resolve, reject) => {
    let said = "";
    const timer = setTimeout(() => reject(new Error("Chromium said no DevTools address: " + said)), 30000);
    child.stderr.on("data", (chunk) => {
      said += chunk;
      const found = /DevTools listening on (ws:\/\/\S+)/.exec(said);
      if (found) { clearTimeout(timer); resolve(found[1]); }
    });
    child.on("exit", () => reject(new Error("Chromium ended: " + said)));
  });
  const socket = new WebSocket(address, { perMessageDeflate: false, maxPayload: 1 << 28 });
  await new Promise((resolve, reject) => { socket.on("open", resolve); socket.on("error", reject); });
  let next = 1;
  const waiting = new Map(), listeners = new Set();
  socket.on("message", (text) => {
    const message = JSON.parse(text);
    if (message.id && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(message.error);
      else resolve(message.result);
    } else if (message.method) {
      for (const listener of listeners) listener(message);
    }
  });
  // An error names the call it answers.
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const id = next++;
    waiting.set(id, { resolve, reject: (error) => reject(new Error(method + ": " + JSON.stringify(error))) });
    socket.send(JSON.stringify({ id, method, params, sessionId }));
  });
  // The next event of that name in the session, within timeoutMs.
  const event = (name, sessionId, timeoutMs) => new Promise((resolve, reject) => {
    const listener = (message) => {
      if (message.method !== name || message.sessionId !== sessionId) return;
      listeners.delete(listener);
      clearTimeout(timer);
      resolve(message.params);
    };
    const timer = setTimeout(() => {
      listeners.delete(listener);
      reject(new Error(`no ${name} within ${timeoutMs} ms`));
    }, timeoutMs);
    listeners.add(listener);
  });
  const ended = new Promise((resolve) => child.on("exit", resolve));
  return {
    send,
    event,
    async close() {
      socket.close();
      try { process.kill(-child.pid, "SIGKILL"); } catch (e) { /* already gone */ }
      await ended;
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
    },
  };
}

// A call answered so came while the page was between two documents (a
// reload or a navigation): a poll takes it as "not yet".
const between = (e) => /navigated or closed|Cannot find (default )?(execution )?context|context was destroyed/.test(e.message);

// A fresh page: its own target, with the emulation given set before it
// loads, and loaded. Every document counts the game's frames shown (its
// full-screen clears) in window.framesShown.
async function pageOpen(browser, url, { width = 1280, height = 720, touch = false, gamepad = false, noWorkers = false } = {}) {
  const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
  const send = (method, params) => browser.send(method, params, sessionId);
  await send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: touch });
  if (touch) await send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await send("Page.addScriptToEvaluateOnNewDocument", { source: `
    window.framesShown = 0;
    (function () { var fill = CanvasRenderingContext2D.prototype.fillRect;
      CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
        if (w === 480 && h === 272) window.framesShown++; return fill.apply(this, arguments); }; })();` });
  // A browser without service workers, as some private windows are.
  if (noWorkers) await send("Page.addScriptToEvaluateOnNewDocument", { source: "delete Navigator.prototype.serviceWorker;" });
  if (gamepad) {
    // A standard gamepad, plugged in by padConnect(). padTap(n) holds
    // button n for two of the page's frames (it polls on each) and lets
    // it go for two more; padAxis(n, v) leans axis n.
    await send("Page.addScriptToEvaluateOnNewDocument", { source: `
      (function () {
        var buttons = []; for (var i = 0; i < 17; i++) buttons.push({ pressed: false, value: 0 });
        var pad = { id: "test pad", index: 0, connected: true, mapping: "standard", axes: [0, 0, 0, 0], buttons: buttons };
        var pads = [];
        navigator.getGamepads = function () { return pads; };
        var frames = function (n) { return new Promise(function (r) {
          (function one() { n-- > 0 ? requestAnimationFrame(one) : r(); })(); }); };
        window.padConnect = function () { pads = [pad]; return frames(2); };
        window.padPress = function (n, down) { buttons[n] = { pressed: down, value: down ? 1 : 0 }; return frames(2); };
        window.padTap = function (n) { return padPress(n, true).then(function () { return padPress(n, false); }); };
        window.padAxis = function (n, v) { pad.axes[n] = v; return frames(2); };
      })();` });
  }
  await send("Page.enable");
  await send("Runtime.enable");
  const page = {
    send,
    async evaluate(expression) {
      const { result, exceptionDetails } = await send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
      if (exceptionDetails) throw new Error(expression + ": " + JSON.stringify(exceptionDetails));
      return result.value;
    },
    // Runs action, which reloads the page or leaves it, and waits for the
    // next document's load.
    async loaded(action) {
      const load = browser.event("Page.loadEventFired", sessionId, 30000);
      try { await action(); } catch (e) { if (!between(e)) throw e; }
      await load;
    },
    // The canvas's 480x272 pixels, RGBA; null while the page has none.
    async shot() {
      let data;
      try {
        data = await page.evaluate(`(() => { const c = document.getElementById("canvas");
          if (!c) return null;
          const d = c.getContext("2d").getImageData(0, 0, 480, 272).data; let s = "";
          for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
          return btoa(s); })()`);
      } catch (e) {
        if (between(e)) return null;
        throw e;
      }
      if (data === null) return null;
      const bytes = Buffer.from(data, "base64");
      return { at: (x, y) => [bytes[(y * 480 + x) * 4], bytes[(y * 480 + x) * 4 + 1], bytes[(y * 480 + x) * 4 + 2]] };
    },
    // Waits up to timeoutMs for done(shot) to hold; the last shot in page.last.
    async until(done, timeoutMs = 10000) {
      const end = Date.now() + timeoutMs;
      do {
        const shot = await page.shot();
        if (shot) {
          page.last = shot;
          if (done(shot)) return true;
        }
        await new Promise((r) => setTimeout(r, 20));
      } while (Date.now() < end);
      return false;
    },
    async untilPage(expression, timeoutMs = 15000) {
      const end = Date.now() + timeoutMs;
      do {
        try {
          if (await page.evaluate(`(() => { try { return ${expression}; } catch (e) { return false; } })()`)) return true;
        } catch (e) {
          if (!between(e)) throw e;
        }
        await new Promise((r) => setTimeout(r, 50));
      } while (Date.now() < end);
      return false;
    },
    // Until the game has shown some more frames: whatever it was given
    // before has been handled.
    async settle(frames = 3) {
      const from = await page.evaluate("window.framesShown");
      return page.untilPage(`window.framesShown >= ${from + frames}`, 5000);
    },
    // A key as the keyboard sends it: down, then up. typed: with its
    // character too, as a page's button takes it.
    async key(name, typed = false) {
      const k = KEYS[name];
      const down = typed ? { type: "keyDown", text: k[4] } : { type: "rawKeyDown" };
      for (const type of [down, { type: "keyUp" }]) {
        await send("Input.dispatchKeyEvent", { ...type, windowsVirtualKeyCode: k[0], nativeVirtualKeyCode: k[0],
                                               key: k[1], code: k[2], location: k[3] });
      }
    },
    async keys(...names) { for (const n of names) await page.key(n); },
    async tap(button) {
      const [x, y] = await page.evaluate(`(() => { const r = document.querySelector('[data-button="${button}"], #${button}')
        .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
      await send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
      await send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    },
    close: () => browser.send("Target.closeTarget", { targetId }),
  };
  await page.loaded(() => send("Page.navigate", { url }));
  return page;
}

// keyCode, key, code, location, and the character typed
const KEYS = {
  Left: [37, "ArrowLeft", "ArrowLeft", 0], Right: [39, "ArrowRight", "ArrowRight", 0],
  Up: [38, "ArrowUp", "ArrowUp", 0], Down: [40, "ArrowDown", "ArrowDown", 0],
  space: [32, " ", "Space", 0, " "], ctrl: [17, "Control", "ControlLeft", 1], alt: [18, "Alt", "AltLeft", 1],
  Return: [13, "Enter", "Enter", 0, "\r"], Escape: [27, "Escape", "Escape", 0], Pause: [19, "Pause", "Pause", 0],
};

// ---- what the canvas shows, against the game's bitmaps ---------------------
function bmpRead(file) {
  const b = fs.readFileSync(file);
  const offset = b.readUInt32LE(10), width = b.readInt32LE(18), height = b.readInt32LE(22), bpp = b.readUInt16LE(28);
  if (bpp !== 24) throw new Error(file + ": not a 24-bit BMP");
  const row = Math.floor((width * 3 + 3) / 4) * 4;
  return {
    width, height,
    at(x, y) {
      const p = offset + (height > 0 ? height - 1 - y : y) * row + x * 3;
      return [b[p + 2], b[p + 1], b[p]];
    },
  };
}

let art;
const near = (a, b) => Math.abs(a[0] - b[0]) <= 12 && Math.abs(a[1] - b[1]) <= 12 && Math.abs(a[2] - b[2]) <= 12;

function mismatch(shot, x, y, bmp, bx, by, w, h) {
  let off = 0;
  for (let j = 0; j < h; j++) for (let i = 0; i < w; i++) off += !near(shot.at(x + i, y + j), bmp.at(bx + i, by + j));
  return off / (w * h);
}

const titleShown = (s) => mismatch(s, 0, 60, art.title, 0, 60, 480, 185) < 0.02;
const gameShown = (s) => near(s.at(131, 26), [173, 170, 173]);

// The board as nine rows of '.', '1' to '7', or '?'.
function boardRead(s) {
  let rows = "";
  for (let y = 0; y < 9; y++) {
    for (let x = 0; x < 9; x++) {
      let best = "?", bestMismatch = 0.15;
      for (let c = 0; c < 8; c++) {
        const m = mismatch(s, 132 + 24 * x + 2, 27 + 24 * y + 2, art.sprites, 1 + 25 * c + 2, 96 + 2, 20, 20);
        if (m < bestMismatch) { bestMismatch = m; best = c ? String(c) : "."; }
      }
      rows += best;
    }
    rows += "\n";
  }
  return rows;
}
const ballCount = (board) => (board.match(/[1-7]/g) || []).length;

function queueRead(s) {
  let queue = "";
  for (let i = 0; i < 3; i++) {
    let seen = "?";
    for (let c = 1; c <= 7; c++) if (mismatch(s, 240 + 16 * i, 4, art.sprites, 1 + 12 * c, 121, 11, 10) < 0.05) seen = String(c);
    queue += seen;
  }
  return queue;
}

// The cell whose frame's top and left lines are one grey: the cursor.
function cursorFind(s) {
  for (let cy = 0; cy < 9; cy++) {
    for (let cx = 0; cx < 9; cx++) {
      const px = 132 + 24 * cx, py = 27 + 24 * cy, first = s.at(px, py);
      let frame = first[0] === first[2] && Math.abs(first[0] - first[1]) <= 6;
      for (let i = 0; i < 24 && frame; i++) frame = near(s.at(px + i, py), first) && near(s.at(px, py + i), first);
      if (frame) return cx + "," + cy;
    }
  }
  return null;
}
const dealt = (s) => ballCount(boardRead(s)) === 3 && !boardRead(s).includes("?") && !queueRead(s).includes("?");

// The farthest empty cell that the ball at (x, y) reaches through empty
// cells, by steps left, right, up or down.
function reachableFind(board, x, y) {
  const at = (cx, cy) => board[cy * 10 + cx];
  const seen = new Set([x + "," + y]), open = [[x, y]];
  let last = null;
  while (open.length) {
    const [cx, cy] = open.shift();
    for (const [nx, ny] of [[cx + 1, cy], [cx - 1, cy], [cx, cy + 1], [cx, cy - 1]]) {
      if (nx < 0 || nx > 8 || ny < 0 || ny > 8 || seen.has(nx + "," + ny) || at(nx, ny) !== ".") continue;
      seen.add(nx + "," + ny);
      open.push([nx, ny]);
      last = [nx, ny];
    }
  }
  return last;
}

// The keys that take the cursor from one cell to another.
function cursorKeys([fx, fy], [tx, ty]) {
  const keys = [];
  for (let x = fx; x !== tx; x += x < tx ? 1 : -1) keys.push(x < tx ? "Right" : "Left");
  for (let y = fy; y !== ty; y += y < ty ? 1 : -1) keys.push(y < ty ? "Down" : "Up");
  return keys;
}

// ---- the tests --------------------------------------------------------------
let passed = 0, failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++;
  else { failed++; console.log("FAIL: " + name + (detail ? ": " + detail : "")); }
}
const said = (page) => page.evaluate('document.getElementById("said").textContent');
const endShown = 'document.getElementById("said").textContent.includes("The game has ended")';
const cursorAt = (cell) => (s) => cursorFind(s) === cell;
// The cell the blinking cursor is next seen in (page.last), or null.
const cursorSeen = async (page) => ((await page.until((s) => cursorFind(s) !== null, 3000)) ? cursorFind(page.last) : null);
// The canvas's own size and the size the page shows it at.
const shownSize = `(() => { const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
  return c.width + "x" + c.height + " shown " + r.width + "x" + r.height; })()`;

// Every key the game reads, pressed on a page scrolled halfway down: each
// does what the game does with it, and none scrolls the page or does what
// the browser would do with it.
const KEY_TABLE = [
  ["space", "on the title deals", (page) => page.until(dealt)],
  ["Right", "moves the cursor right", (page) => page.until(cursorAt("5,4"), 3000)],
  ["Down", "moves the cursor down", (page) => page.until(cursorAt("5,5"), 3000)],
  ["Left", "moves the cursor left", (page) => page.until(cursorAt("4,5"), 3000)],
  ["Up", "moves the cursor up", (page) => page.until(cursorAt("4,4"), 3000)],
  ["Escape", "in a game goes back to the title", (page) => page.until(titleShown)],
  ["ctrl", "on the title deals", (page) => page.until(dealt)],
  ["Return", "in a game goes back to the title", (page) => page.until(titleShown)],
  ["alt", "on the title deals", (page) => page.until(dealt)],
];

// Each key of the table on a page scrolled halfway down: it neither
// scrolls the page nor has its default action, and does what the table
// says (when it says).
async function keysCheck(page, how, table) {
  await page.evaluate(`document.body.style.minHeight = "300vh"; window.keyDefaults = {};
    addEventListener("keydown", (e) => { keyDefaults[e.code] = e.defaultPrevented; })`);
  for (const [key, what, done] of table) {
    const scrolled = await page.evaluate("scrollTo(0, 300), document.scrollingElement.scrollTop");
    check(`${how}: the page can scroll`, scrolled === 300, scrolled);
    await page.key(key);
    if (done) check(`${how}: ${key} ${what}`, await done(page), boardRead(page.last));
    const after = await page.evaluate(`[document.scrollingElement.scrollTop, keyDefaults[${JSON.stringify(KEYS[key][2])}]]`);
    check(`${how}: ${key} does not scroll the page`, after[0] === 300, after[0]);
    check(`${how}: ${key} has no default action`, after[1] === true, after[1]);
  }
  await page.evaluate('document.body.style.minHeight = ""; scrollTo(0, 0)');
}

// The end: "Play again" has the keyboard, and the key given on it plays again.
async function endCheck(page, key) {
  check("the end: Play again has the focus", await page.evaluate('document.activeElement.textContent === "Play again"'));
  const reloaded = await page.loaded(() => page.key(key, true)).then(() => true, () => false);
  check(`the end: ${key} on Play again reloads the page`, reloaded);
  check(`the end: ${key} on Play again shows the title again`, reloaded && await page.until(titleShown, 20000));
}

// The handheld's buttons, on the screen or a gamepad, each pressed twice
// and judged by what the game shows: A, B and X start a game on the title,
// SELECT and START go back to it, each arrow moves the cursor a cell.
const STEPS = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0] };

async function buttonsCheck(page, how, press) {
  for (const face of ["a", "b", "x"]) {
    for (const back of ["select", "start"]) {
      await press(face);
      check(`${how}: ${face} on the title starts a game`, await page.until(dealt));
      await press(back);
      check(`${how}: ${back} in a game goes back to the title`, await page.until(titleShown));
    }
  }
  await press("a");
  check(`${how}: a starts a game`, await page.until(dealt));
  let at = [4, 4];
  for (const [button, [dx, dy]] of Object.entries(STEPS)) {
    for (const time of ["once", "twice"]) {
      at = [at[0] + dx, at[1] + dy];
      await press(button);
      check(`${how}: ${button} pressed ${time} takes the cursor to ${at}`, await page.until(cursorAt(String(at)), 3000),
            cursorFind(page.last));
    }
  }
}

// The standard gamepad's buttons and its left stick (axis, lean) as the page maps them.
const PAD_BUTTONS = { a: 0, b: 1, x: 2, select: 8, start: 9, up: 12, down: 13, left: 14, right: 15 };
const PAD_STICK = { up: [1, -1], down: [1, 1], left: [0, -1], right: [0, 1] };

// Windows: width, height, touch, and the size the canvas is shown at:
// the largest whole multiple of 480x272 that leaves room for the text
// under it, or for the drawn buttons beside or under it; where not even
// 480x272 fits (null), smaller, in the game's proportions.
const FIT_TABLE = [
  [1280, 720, false, "960x544"], [1400, 800, false, "960x544"], [1920, 1080, false, "1440x816"],
  [2000, 1200, false, "1920x1088"], [800, 420, false, "480x272"], [960, 600, false, "480x272"], [960, 640, false, "960x544"], [400, 300, false, null],
  [412, 840, true, null], [768, 1024, true, "480x272"], [1080, 1920, true, "960x544"],
  [840, 412, true, "480x272"], [1280, 800, true, "480x272"], [1920, 1080, true, "1440x816"], [740, 360, true, null],
];

async function fitCheck(page, touch) {
  for (const [width, height, inTouch, size] of FIT_TABLE) {
    if (inTouch !== touch) continue;
    const name = `${width}x${height}${touch ? ", touch" : ""}`;
    await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: touch });
    // The resize reaches the page before its next frame is drawn.
    check(`${name}: the window takes its size`, await page.untilPage(`innerWidth === ${width} && innerHeight === ${height}`, 5000));
    await page.evaluate("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))");
    const shown = await page.evaluate(shownSize);
    if (size) {
      check(`${name}: the canvas is shown at ${size}`, shown === `480x272 shown ${size}`, shown);
    } else {
      const [w, h] = shown.split(" ")[2].split("x").map(Number);
      check(`${name}: the canvas is shown smaller, in the game's proportions`, w < 480 && Math.abs(h - w * 272 / 480) < 1, shown);
    }
    // What else is on the page stays off the picture, and everything is
    // inside the window.
    const faults = await page.evaluate(`(() => {
      const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
      const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const canvas = document.getElementById("canvas").getBoundingClientRect(), faults = [];
      if (!inside(canvas)) faults.push("the canvas leaves the window");
      for (const e of document.querySelectorAll("#pad button, #help, #said")) {
        const r = e.getBoundingClientRect();
        if (e.offsetParent === null || r.height === 0) continue;
        const what = e.getAttribute("data-button") || e.id;
        if (!inside(r)) faults.push(what + " leaves the window");
        if (meet(r, canvas)) faults.push(what + " covers the canvas");
      }
      return faults.join("; "); })()`);
    check(`${name}: nothing covers the canvas or leaves the window`, faults === "", faults);
  }
}

async function tests(browser, base, server) {
  // Keys: the title, every key on a page that can scroll, a turn played,
  // the end, and Space on "Play again".
  {
    const page = await pageOpen(browser, base, { width: 800, height: 420 });
    check("the title appears", await page.until(titleShown, 20000));
    check("the canvas is the game's 480x272, shown 1:1 in 800x420",
          await page.evaluate(shownSize) === "480x272 shown 480x272");
    await keysCheck(page, "in play", KEY_TABLE);
    await page.keys("Right", "Down", "Right", "Right", "Right", "Right");
    check("the cursor wraps at the edge", await page.until(cursorAt("0,5"), 3000), cursorFind(page.last));
    // A turn as a player plays it: a ball moved as far as it goes, then
    // three new balls from the queue.
    const board = boardRead(page.last), queue = queueRead(page.last);
    const from = [...board].findIndex((c) => c >= "1" && c <= "7");
    const ball = [from % 10, Math.floor(from / 10)];
    const target = reachableFind(board, ...ball);
    const moved = [...board];
    moved[target[1] * 10 + target[0]] = board[from];
    moved[from] = ".";
    await page.keys(...cursorKeys([0, 5], ball), "space", ...cursorKeys(ball, target), "space");
    const arrived = (b) => [...b].filter((c, i) => c !== moved[i]);
    check("a move puts the ball on its target and brings three new balls",
          await page.until((s) => { const b = boardRead(s);
            return ballCount(b) === 6 && b[target[1] * 10 + target[0]] === board[from] && arrived(b).length === 3; }),
          board + " -> " + boardRead(page.last));
    check("the new balls are the queue's colours", arrived(boardRead(page.last)).sort().join("") === [...queue].sort().join(""),
          queue + " -> " + arrived(boardRead(page.last)).join(""));
    await page.key("Escape");
    check("Escape returns to the title", await page.until(titleShown));
    await page.key("Pause");
    check("Pause on the title ends the game", await page.untilPage(endShown));
    await endCheck(page, "space");
    await page.close();
  }
  // Return on the title ends; Return on "Play again" plays again; the
  // canvas fitted to windows of many sizes.
  {
    const page = await pageOpen(browser, base);
    check("the title appears at 1280x720", await page.until(titleShown, 20000));
    await page.key("Return");
    check("Return on the title shows the end", await page.untilPage(endShown));
    await endCheck(page, "Return");
    await page.key("ctrl");
    check("and plays: Left Ctrl deals", await page.until(dealt));
    check("without touch, no buttons show", await page.evaluate('[...document.querySelectorAll("#pad button")].every((b) => b.offsetParent === null)'));
    await fitCheck(page, false);
    await page.close();
  }
  // Touch, on a phone held upright and sideways: the nine buttons show,
  // each works twice, and the canvas fits beside them.
  for (const [how, width, height] of [["touch, upright", 412, 840], ["touch, sideways", 840, 412]]) {
    const page = await pageOpen(browser, base, { width, height, touch: true });
    check(`${how}: the title appears`, await page.until(titleShown, 20000));
    const shown = await page.evaluate('[...document.querySelectorAll("[data-button]")].map((b) => b.offsetParent !== null && b.getAttribute("data-button")).join(" ")');
    check(`${how}: all nine buttons show`, shown.split(" ").sort().join(" ") === "a b down left right select start up x", shown);
    await buttonsCheck(page, how, (button) => page.tap(button));
    if (width < height) {
      await fitCheck(page, true);
      await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: true });
      check(`${how}: the full-screen button shows`, await page.evaluate('document.getElementById("full").offsetParent !== null'));
      await page.tap("full");
      check(`${how}: tapped, the page has the whole screen`, await page.untilPage("document.fullscreenElement !== null", 5000));
      check(`${how}: and the button is gone`, await page.untilPage('document.getElementById("full").offsetParent === null', 5000));
    }
    await page.close();
  }
  // A standard gamepad: plugged in at rest it does nothing; its buttons and
  // its left stick each work twice; a held button is one press.
  {
    const page = await pageOpen(browser, base, { gamepad: true });
    check("gamepad: the title appears", await page.until(titleShown, 20000));
    await page.key("space");
    check("gamepad: Space deals before it is plugged in", await page.until(dealt));
    await page.evaluate("padConnect()");
    check("gamepad: the game goes on once it is plugged in", await page.settle());
    const rest = await cursorSeen(page);
    check("gamepad: plugged in with its stick at rest, it moves nothing", rest === "4,4", rest);
    await page.evaluate(`padTap(${PAD_BUTTONS.select})`);
    check("gamepad: SELECT goes back to the title", await page.until(titleShown));
    await buttonsCheck(page, "gamepad", (button) => page.evaluate(`padTap(${PAD_BUTTONS[button]})`));
    let at = [4, 4];
    for (const [direction, [axis, lean]] of Object.entries(PAD_STICK)) {
      for (const time of ["once", "twice"]) {
        at = axis ? [at[0], at[1] + lean] : [at[0] + lean, at[1]];
        await page.evaluate(`padAxis(${axis}, ${lean}).then(() => padAxis(${axis}, 0))`);
        check(`gamepad: the stick leant ${direction} ${time} takes the cursor to ${at}`,
              await page.until(cursorAt(String(at)), 3000), cursorFind(page.last));
      }
    }
    await page.evaluate(`padPress(${PAD_BUTTONS.left}, true)`);
    check("gamepad: a held left moves the cursor", await page.until(cursorAt("3,4"), 3000), cursorFind(page.last));
    check("gamepad: and goes on showing frames", await page.settle(10));
    const held = await cursorSeen(page);
    check("gamepad: a held button is one press", held === "3,4", held);
    await page.evaluate(`padPress(${PAD_BUTTONS.left}, false)`);
    await page.close();
  }
  // While the game loads, its keys do not scroll the page either.
  {
    const page = await pageOpen(browser, base + "held/", { width: 800, height: 420 });
    check("loading: the page says so", await said(page) === "Loading…", JSON.stringify(await said(page)));
    await keysCheck(page, "loading", Object.keys(KEYS).map((key) => [key]));
    server.release();
    check("loading: the title appears once the data comes", await page.until(titleShown, 20000));
    check("loading: and the page no longer says so", await page.untilPage('document.getElementById("said").textContent === ""', 5000));
    await page.close();
  }
  // When it cannot start, or its code stops, the page says why.
  for (const [variant, words] of [["missing", "could not start"], ["damaged", "a bitmap in its data is missing or damaged"],
                                  ["broken", "it stopped"]]) {
    const page = await pageOpen(browser, base + variant + "/");
    check(`${variant} ${variant === "broken" ? "code" : "data"}: the page says "${words}"`,
          await page.untilPage(`document.getElementById("said").textContent.includes(${JSON.stringify(words)})`), await said(page));
    await page.close();
  }
  // Its code stopping once the game runs: the page says the game stopped,
  // not that it could not start.
  {
    const page = await pageOpen(browser, base);
    check("stopped in play: the title first", await page.until(titleShown, 20000));
    await page.evaluate('setTimeout(() => abort("planted"), 0)');
    check('stopped in play: the page says "The game stopped"',
          await page.untilPage('document.getElementById("said").textContent.startsWith("The game stopped (")'), await said(page));
    await page.close();
  }
}

// ---- the page as an app: installable, offline, updated -----------------------
// The stamped worker's build and file hashes.
function workerRead(dir) {
  const source = fs.readFileSync(path.join(dir, "sw.js"), "utf8");
  return { build: /const BUILD = "(\w+)"/.exec(source)[1], files: JSON.parse(/const FILES = (\{.*\});/.exec(source)[1]) };
}

// The pelmora caches the page's origin holds, and the hashes of what each keeps.
const cachesRead = `(async () => { const out = {};
  for (const key of await caches.keys()) {
    const cache = await caches.open(key); out[key] = {};
    for (const request of await cache.keys()) {
      const digest = await crypto.subtle.digest("SHA-256", await (await cache.match(request)).arrayBuffer());
      out[key][new URL(request.url).pathname.split("/").pop()] =
        [...new Uint8Array(digest)].slice(0, 8).map((b) => b.toString(16).padStart(2, "0")).join("");
    }
  }
  return out; })()`;

async function appTests(browser, site) {
  // A server of its own, which can be stopped and given a new build.
  const server = await serve(site);
  const port = server.address().port, base = `http://127.0.0.1:${port}/`;
  const built = workerRead(site);
  const page = await pageOpen(browser, base);
  check("app: the title appears", await page.until(titleShown, 20000));
  check("app: the worker keeps the page", await page.untilPage("navigator.serviceWorker.controller !== null", 20000));
  // All that a first visit loads, the worker's own loads included.
  const first = [...new Set(server.asked)];
  const size = first.reduce((sum, name) => sum + zlib.gzipSync(server.files()[name] || "", { level: 9 }).length, 0);
  console.log(`a first visit loads ${first.join(" ")}: ${(size / 1024).toFixed(1)} KB gzipped`);
  check("app: a first visit loads at most 160 KB gzipped", size <= 160 * 1024, `${size} bytes`);
  const { installabilityErrors } = await page.send("Page.getInstallabilityErrors");
  check("app: Chromium finds nothing against installing it", installabilityErrors.length === 0,
        JSON.stringify(installabilityErrors));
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

  // Offline: the server gone, the page reloaded.
  await server.stop();
  await page.loaded(() => page.send("Page.reload"));
  check("app offline: the title appears", await page.until(titleShown, 20000));
  await page.key("space");
  check("app offline: Space deals", await page.until(dealt));

  // A new build with one file changed, on the same server: the next visit
  // has all of the new build's files, and the old cache goes.
  const rebuilt = fs.mkdtempSync(path.join(os.tmpdir(), "pelmora-rebuilt-"));
  for (const name of siteFiles(site)) fs.copyFileSync(path.join(site, name), path.join(rebuilt, name));
  for (const name of ["index.html", "sw.js"]) fs.copyFileSync(path.join(__dirname, "..", "web", name), path.join(rebuilt, name));
  fs.appendFileSync(path.join(rebuilt, "pelmora.js"), "\n// rebuilt\n");
  execFileSync(path.join(__dirname, "..", "web", "stamp"), [rebuilt]);
  const next = workerRead(rebuilt);
  server.use(rebuilt);
  await server.start(port);
  await page.loaded(() => page.send("Page.reload"));
  check("app updated: the title appears", await page.until(titleShown, 20000));
  check("app updated: the page's code is the new build's", await page.evaluate(`(async () => {
    const src = [...document.scripts].map((s) => s.src).find((s) => s.includes("pelmora.js"));
    return src.endsWith("?h=${next.files["pelmora.js"]}") && (await (await fetch(src)).text()).endsWith("// rebuilt\\n"); })()`));
  const loaded = await page.evaluate('performance.getEntriesByType("resource").map((e) => e.name.split("/").pop()).join(" ")');
  check("app updated: its wasm and data asked for by the new build's hashes",
        loaded.includes("pelmora.wasm?h=" + next.files["pelmora.wasm"]) && loaded.includes("pelmora.data?h=" + next.files["pelmora.data"]),
        loaded);
  const onlyNew = `(async () => { const c = await caches.keys(); return c.length === 1 && c[0].endsWith(" ${next.build}"); })()`;
  check("app updated: the old cache is gone, the new one in use", await page.untilPage(onlyNew, 20000),
        JSON.stringify(Object.keys(await page.evaluate(cachesRead))));
  check("app updated: the new cache keeps the new build's files whole",
        JSON.stringify(Object.values(await page.evaluate(cachesRead))) === JSON.stringify([next.files]));

  // A damaged file in the cache is never served: the page gets it from
  // the network, and the cache keeps it whole again.
  await page.evaluate(`(async () => { const key = (await caches.keys())[0];
    await (await caches.open(key)).put(new URL("pelmora.wasm", location.href).href, new Response("damaged")); })()`);
  await page.loaded(() => page.send("Page.reload"));
  check("app, a damaged cache: the title appears", await page.until(titleShown, 20000));
  await page.key("space");
  check("app, a damaged cache: Space deals", await page.until(dealt));
  check("app, a damaged cache: the cache holds the file whole again",
        (Object.values(await page.evaluate(cachesRead))[0] || {})["pelmora.wasm"] === next.files["pelmora.wasm"]);
  await page.close();
  await server.stop();
  fs.rmSync(rebuilt, { recursive: true, force: true });

  // Where there are no service workers, it plays online.
  {
    const plain = await serve(site);
    const page = await pageOpen(browser, `http://127.0.0.1:${plain.address().port}/`, { noWorkers: true });
    check("no workers: the title appears", await page.until(titleShown, 20000));
    await page.key("space");
    check("no workers: Space deals", await page.until(dealt));
    await page.close();
    await plain.stop();
  }
}

// ---- the benchmark: frames and the main thread's busy time ----------------
// Frames are the game's full-screen clears (window.framesShown).
async function bench(browser, base) {
  const page = await pageOpen(browser, base);
  await page.send("Performance.enable");
  if (!(await page.until(titleShown, 20000))) throw new Error("no title");
  const measure = async (seconds, during) => {
    const busy = async () => (await page.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
    const frames0 = await page.evaluate("window.framesShown"), busy0 = await busy(), t0 = Date.now();
    const end = t0 + seconds * 1000;
    while (Date.now() < end) { if (during) await during(); await new Promise((r) => setTimeout(r, 100)); }
    const wall = (Date.now() - t0) / 1000;
    return { fps: ((await page.evaluate("window.framesShown")) - frames0) / wall, busy: ((await busy()) - busy0) / wall };
  };
  const title = await measure(5);
  await page.key("space");
  await page.until(dealt);
  let step = 0;
  const game = await measure(5, async () => { await page.key(step++ % 2 ? "Left" : "Right"); });
  console.log(`title: ${title.fps.toFixed(1)} frames/s, main thread busy ${(100 * title.busy).toFixed(1)} %`);
  console.log(`game:  ${game.fps.toFixed(1)} frames/s, main thread busy ${(100 * game.busy).toFixed(1)} %`);
  await page.close();
}

(async () => {
  const benchmark = process.argv[2] === "--bench";
  const [site, artDir] = process.argv.slice(benchmark ? 3 : 2);
  if (!site || !artDir) {
    console.error("usage: web_test.js SITE_DIR ART_DIR | --bench SITE_DIR ART_DIR");
    process.exit(2);
  }
  art = { title: bmpRead(path.join(artDir, "title.bmp")), sprites: bmpRead(path.join(artDir, "sprites.bmp")) };
  const server = await serve(site);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await browserStart();
  try {
    if (benchmark) await bench(browser, base);
    else {
      await tests(browser, base, server);
      await appTests(browser, site);
    }
  } catch (e) {
    failed++;
    console.log("FAIL: " + e.stack);
  } finally {
    await browser.close();
    server.close();
  }
  if (!benchmark) console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})();
