// The web page as a player meets it, in Debian's headless Chromium driven
// over the DevTools protocol: the page served from 127.0.0.1, keys, taps
// and a gamepad sent to it, and the canvas's pixels read back and compared
// with the game's own bitmaps. Every wait watches the page and is bounded.
//   node tests/web_test.js SITE_DIR ART_DIR        the tests
//   node tests/web_test.js --bench SITE_DIR ART_DIR   frames and busy time
// SITE_DIR holds index.html and what it loads (scripts/web), ART_DIR the
// bitmaps it was built with. PELMORA_CHROMIUM names the browser (chromium).
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const WebSocket = require("ws");

// ---- the site, served on 127.0.0.1 -----------------------------------------
// Besides the site itself: /missing/ lacks the data file, and /damaged/
// serves a data file whose font bitmap has lost its first bytes.
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

function serve(site) {
  const files = {};
  for (const name of fs.readdirSync(site)) {
    if (fs.statSync(path.join(site, name)).isFile()) files[name] = fs.readFileSync(path.join(site, name));
  }
  const damaged = Buffer.from(files["pelmora.data"]);
  const at = /"filename":"\/PelmoraData\/font.bmp","start":(\d+)/.exec(files["pelmora.js"].toString());
  damaged.fill(0, Number(at[1]), Number(at[1]) + 16);
  const server = http.createServer((request, response) => {
    const [, variant, asked] = /^\/(?:(missing|damaged)\/)?([^/?]*)/.exec(request.url);
    const name = asked || "index.html";
    let body = files[name];
    if (name === "pelmora.data" && variant === "missing") body = undefined;
    if (name === "pelmora.data" && variant === "damaged") body = damaged;
    if (!body) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[path.extname(name)] || "application/octet-stream" });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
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
  const waiting = new Map();
  socket.on("message", (text) => {
    const message = JSON.parse(text);
    if (message.id && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    }
  });
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const id = next++;
    waiting.set(id, { resolve, reject });
    socket.send(JSON.stringify({ id, method, params, sessionId }));
  });
  const ended = new Promise((resolve) => child.on("exit", resolve));
  return {
    send,
    async close() {
      socket.close();
      try { process.kill(-child.pid, "SIGKILL"); } catch (e) { /* already gone */ }
      await ended;
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
    },
  };
}

// A fresh page: its own target, with the emulation given set before it loads.
async function pageOpen(browser, url, { width = 1280, height = 720, touch = false, gamepad = false } = {}) {
  const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
  const send = (method, params) => browser.send(method, params, sessionId);
  await send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: touch });
  if (touch) await send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  if (gamepad) {
    // A standard gamepad whose buttons the test presses (window.padPress).
    await send("Page.addScriptToEvaluateOnNewDocument", { source: `
      (function () {
        var buttons = []; for (var i = 0; i < 17; i++) buttons.push({ pressed: false, value: 0 });
        var pad = { id: "test pad", index: 0, connected: true, mapping: "standard", axes: [0, 0, 0, 0], buttons: buttons };
        navigator.getGamepads = function () { return [pad]; };
        window.padPress = function (n, down) { buttons[n] = { pressed: down, value: down ? 1 : 0 }; };
      })();` });
  }
  await send("Page.enable");
  await send("Runtime.enable");
  await send("Page.navigate", { url });
  const page = {
    send,
    async evaluate(expression) {
      const { result, exceptionDetails } = await send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
      if (exceptionDetails) throw new Error(expression + ": " + JSON.stringify(exceptionDetails));
      return result.value;
    },
    // The canvas's 480x272 pixels, RGBA; null while the page has none.
    async shot() {
      const data = await page.evaluate(`(() => { const c = document.getElementById("canvas");
        if (!c) return null;
        const d = c.getContext("2d").getImageData(0, 0, 480, 272).data; let s = "";
        for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
        return btoa(s); })()`);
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
        if (await page.evaluate(`(() => { try { return ${expression}; } catch (e) { return false; } })()`)) return true;
        await new Promise((r) => setTimeout(r, 50));
      } while (Date.now() < end);
      return false;
    },
    // A key as the keyboard sends it: down, then up.
    async key(name) {
      const k = KEYS[name];
      for (const type of ["rawKeyDown", "keyUp"]) {
        await send("Input.dispatchKeyEvent", { type, windowsVirtualKeyCode: k[0], nativeVirtualKeyCode: k[0],
                                               key: k[1], code: k[2], location: k[3] });
      }
    },
    async keys(...names) { for (const n of names) await page.key(n); },
    async tap(button) {
      const [x, y] = await page.evaluate(`(() => { const r = document.querySelector('[data-button="${button}"]')
        .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
      await send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
      await send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    },
    close: () => browser.send("Target.closeTarget", { targetId }),
  };
  return page;
}

// keyCode, key, code, location
const KEYS = {
  Left: [37, "ArrowLeft", "ArrowLeft", 0], Right: [39, "ArrowRight", "ArrowRight", 0],
  Up: [38, "ArrowUp", "ArrowUp", 0], Down: [40, "ArrowDown", "ArrowDown", 0],
  space: [32, " ", "Space", 0], ctrl: [17, "Control", "ControlLeft", 1], alt: [18, "Alt", "AltLeft", 1],
  Return: [13, "Enter", "Enter", 0], Escape: [27, "Escape", "Escape", 0], Pause: [19, "Pause", "Pause", 0],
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
// The canvas's own size and the size the page shows it at.
const shownSize = `(() => { const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
  return c.width + "x" + c.height + " shown " + r.width + "x" + r.height; })()`;

async function tests(browser, base) {
  // Keys: the title, a deal, the cursor, back to the title; no scrolling.
  {
    const page = await pageOpen(browser, base, { width: 800, height: 420 });
    check("the title appears", await page.until(titleShown, 20000));
    check("the canvas is the game's 480x272, shown 1:1 in 800x420",
          await page.evaluate(shownSize) === "480x272 shown 480x272");
    // A page taller than the window, which keys could scroll.
    await page.evaluate('document.body.style.minHeight = "300vh"');
    check("the page could scroll", await page.evaluate("document.scrollingElement.scrollHeight > innerHeight"));
    await page.key("space");
    check("Space deals three balls and three colours", await page.until(dealt), boardRead(page.last));
    check("the cursor starts in the middle", await page.until((s) => cursorFind(s) === "4,4", 3000));
    await page.keys("Right", "Down");
    check("the arrows move the cursor", await page.until((s) => cursorFind(s) === "5,5", 3000));
    await page.keys("Right", "Right", "Right", "Right");
    check("the cursor wraps at the edge", await page.until((s) => cursorFind(s) === "0,5", 3000));
    check("Space and the arrows do not scroll the page", await page.evaluate("document.scrollingElement.scrollTop") === 0);
    await page.evaluate('document.body.style.minHeight = ""');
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
    check("Pause on the title ends the game", await page.untilPage('document.getElementById("said").textContent.includes("The game has ended")'));
    await page.close();
  }
  // Return on the title ends; "Play again" plays again, in a window whose
  // size takes the canvas at 2x.
  {
    const page = await pageOpen(browser, base);
    check("the title appears at 1280x720", await page.until(titleShown, 20000));
    check("shown at 960x544 in 1280x720", await page.evaluate(shownSize) === "480x272 shown 960x544");
    await page.send("Emulation.setDeviceMetricsOverride", { width: 700, height: 500, deviceScaleFactor: 1, mobile: false });
    check("re-fitted to 480x272 in 700x500", await page.untilPage(shownSize + ' === "480x272 shown 480x272"', 5000));
    await page.key("Return");
    check("Return on the title shows the end", await page.untilPage('document.getElementById("said").textContent.includes("The game has ended")'));
    await page.evaluate('document.querySelector("#said button").click()');
    check("Play again shows the title again", await page.until(titleShown, 20000));
    await page.key("ctrl");
    check("and plays: Left Ctrl deals", await page.until(dealt));
    check("without touch, no buttons show", await page.evaluate('document.querySelector("[data-button=a]").offsetParent === null'));
    await page.close();
  }
  // Touch: the buttons show, and tapping A starts a game.
  {
    const page = await pageOpen(browser, base, { width: 412, height: 840, touch: true });
    check("touch: the title appears", await page.until(titleShown, 20000));
    const shown = await page.evaluate('[...document.querySelectorAll("[data-button]")].map((b) => b.offsetParent !== null && b.getAttribute("data-button")).join(" ")');
    check("touch: all nine buttons show", shown.split(" ").sort().join(" ") === "a b down left right select start up x", shown);
    await page.tap("a");
    check("touch: tapping A starts a game", await page.until(dealt));
    await page.tap("right");
    check("touch: tapping right moves the cursor", await page.until((s) => cursorFind(s) === "5,4", 3000));
    await page.tap("select");
    check("touch: tapping SELECT returns to the title", await page.until(titleShown));
    await page.close();
  }
  // A standard gamepad: button 0 starts a game, the D-pad moves the cursor.
  {
    const page = await pageOpen(browser, base, { gamepad: true });
    check("gamepad: the title appears", await page.until(titleShown, 20000));
    await page.evaluate("padPress(0, true)");
    check("gamepad: button 0 starts a game", await page.until(dealt));
    await page.evaluate("padPress(0, false)");
    await page.evaluate("padPress(14, true)");
    check("gamepad: the D-pad's left moves the cursor, once while held", await page.until((s) => cursorFind(s) === "3,4", 3000));
    await page.evaluate("new Promise((r) => setTimeout(r, 300))");
    check("gamepad: a held button is one press", cursorFind(await page.shot()) === "3,4");
    await page.evaluate("padPress(14, false)");
    await page.close();
  }
  // When it cannot start, the page says why.
  for (const [variant, words] of [["missing", "could not start"], ["damaged", "a bitmap in its data is missing or damaged"]]) {
    const page = await pageOpen(browser, base + variant + "/");
    check(`${variant} data: the page says "${words}"`,
          await page.untilPage(`document.getElementById("said").textContent.includes(${JSON.stringify(words)})`), await said(page));
    await page.close();
  }
}

// ---- the benchmark: frames and the main thread's busy time ----------------
// Frames are the game's full-screen clears, one a composed frame.
async function bench(browser, base) {
  const page = await pageOpen(browser, base);
  await page.evaluate(`(() => { window.frames_ = 0; const fill = CanvasRenderingContext2D.prototype.fillRect;
    CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
      if (w === 480 && h === 272) window.frames_++; return fill.apply(this, arguments); }; })()`);
  await page.send("Performance.enable");
  if (!(await page.until(titleShown, 20000))) throw new Error("no title");
  const measure = async (seconds, during) => {
    const busy = async () => (await page.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
    const frames0 = await page.evaluate("window.frames_"), busy0 = await busy(), t0 = Date.now();
    const end = t0 + seconds * 1000;
    while (Date.now() < end) { if (during) await during(); await new Promise((r) => setTimeout(r, 100)); }
    const wall = (Date.now() - t0) / 1000;
    return { fps: ((await page.evaluate("window.frames_")) - frames0) / wall, busy: ((await busy()) - busy0) / wall };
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
    else await tests(browser, base);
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
