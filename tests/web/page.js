// A page as the tests use it, over any engine's back-end: script run in
// the page, keys, taps, the canvas read, and bounded waits that watch the
// page. A back-end's page gives evaluate(source) (the source's value, as
// JSON allows, its promise awaited; an error marked between when the page
// was between two documents), key(entry, typed), tap(x, y), resize(width,
// height, touch), navigate(url), reload() and close(). A back-end's browser
// gives its name, what it can do (can), its patience (how many times the
// usual time its pages' waits are given), open(options) and close().
"use strict";
const { shotRead, SHOT_SOURCE, boardRead, queueRead } = require("./canvas");

// keyCode, key, code, location, the character typed, and WebDriver's key value
const KEYS = {
  Left: [37, "ArrowLeft", "ArrowLeft", 0, "", "\uE012"], Right: [39, "ArrowRight", "ArrowRight", 0, "", "\uE014"],
  Up: [38, "ArrowUp", "ArrowUp", 0, "", "\uE013"], Down: [40, "ArrowDown", "ArrowDown", 0, "", "\uE015"],
  space: [32, " ", "Space", 0, " ", " "], ctrl: [17, "Control", "ControlLeft", 1, "", "\uE009"],
  alt: [18, "Alt", "AltLeft", 1, "", "\uE00A"], Return: [13, "Enter", "Enter", 0, "\r", "\uE006"],
  Escape: [27, "Escape", "Escape", 0, "", "\uE00C"], Pause: [19, "Pause", "Pause", 0, "", "\uE00B"],
};

// Run in every document the tests load, once it has loaded: the game's
// frames shown (its full-screen clears) counted in window.framesShown,
// the codes of the keys the page was given in window.keysSeen, and, for
// a page given a gamepad, a standard gamepad plugged in by
// padConnect(). padTap(n) holds button n for two of the page's frames (it
// polls on each) and lets it go for two more; padAxis(n, v) leans axis n.
const PROBE = `if (!window.pelmoraProbe) { window.pelmoraProbe = true;
  window.framesShown = 0; window.keysSeen = [];
  addEventListener("keydown", (e) => keysSeen.push(e.code), true);
  const fill = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
    if (w === 480 && h === 272) window.framesShown++; return fill.apply(this, arguments); }; }`;
const GAMEPAD = `if (!window.padConnect) {
  const buttons = []; for (let i = 0; i < 17; i++) buttons.push({ pressed: false, value: 0 });
  const pad = { id: "test pad", index: 0, connected: true, mapping: "standard", axes: [0, 0, 0, 0], buttons };
  let pads = [];
  navigator.getGamepads = () => pads;
  const frames = (n) => new Promise((r) => { (function one() { n-- > 0 ? requestAnimationFrame(one) : r(); })(); });
  window.padConnect = () => { pads = [pad]; return frames(2); };
  window.padPress = (n, down) => { buttons[n] = { pressed: down, value: down ? 1 : 0 }; return frames(2); };
  window.padTap = (n) => padPress(n, true).then(() => padPress(n, false));
  window.padAxis = (n, v) => { pad.axes[n] = v; return frames(2); }; }`;

// An expression for the WebDriver back-ends: a promise of the source's
// value as JSON text (their drivers pass values as typed trees or not at
// all), the source run as a script, its promise awaited.
const valueJson = (source) => `Promise.resolve().then(() => (0, eval)(${JSON.stringify(source)}))
  .then((v) => JSON.stringify(v) || "null")`;

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
// Between two looks at a page, at least as long as the last look took: on
// a slow or loaded machine the looks never take the page's main thread
// from the game for more than half the time. Never more than a second: a
// look that took longer waited on its answer's way back, not on the page
// (WebKitGTK's took up to 22 s on a loaded machine, its compiler busy with
// the game's code), and a rest as long would leave a wait one look in all.
const rest = (asked, ms) => pause(Math.min(Math.max(ms, Date.now() - asked), 1000));

function pageMake(raw, patience, { gamepad = false } = {}) {
  let documents = 0;
  const page = {
    raw,
    evaluate: (source) => raw.evaluate(source),
    // The canvas's pixels; null while the page has none.
    async shot() {
      let data;
      try { data = await raw.evaluate(SHOT_SOURCE); } catch (e) { if (e.between) return null; throw e; }
      return data === null ? null : shotRead(data);
    },
    // Waits up to timeoutMs for done(shot) to hold; the last shot in page.last.
    async until(done, timeoutMs = 10000) {
      const start = Date.now(), end = start + timeoutMs * patience;
      // How the looks went, for a wait that runs out: how many, how many
      // found the page between two documents, when the last one that read
      // the canvas was asked, and the longest one.
      const looks = { made: 0, between: 0, lastRead: null, longest: 0 };
      do {
        const asked = Date.now(), shot = await page.shot();
        looks.made++;
        looks.longest = Math.max(looks.longest, Date.now() - asked);
        if (shot) {
          page.last = shot;
          looks.lastRead = asked - start;
          if (done(shot)) return true;
        } else looks.between++;
        await rest(asked, 20);
      } while (Date.now() < end);
      // What the page had seen, for the failure that follows.
      const seen = await raw.evaluate(`({ frames: window.framesShown, keys: (window.keysSeen || []).join(" "),
        said: (document.getElementById("said") || {}).textContent, document: document.readyState,
        shown: document.visibilityState, running: window.running,
        loaded: performance.getEntriesByType("resource").map((e) => e.name.split("/").pop().split("?")[0]).join(" ") })`)
        .catch((e) => e.message);
      const shown = page.last ? `; the last look: the queue ${queueRead(page.last)}, the board\n${boardRead(page.last)}` : "";
      console.log(`(after ${timeoutMs * patience} ms the page had seen ${JSON.stringify(seen)}; the looks: ${JSON.stringify(looks)}${shown})`);
      return false;
    },
    async untilPage(expression, timeoutMs = 15000) {
      const end = Date.now() + timeoutMs * patience;
      do {
        const asked = Date.now();
        try {
          // An expression that throws, or whose promise fails, is not yet true.
          if (await raw.evaluate(`Promise.resolve().then(() => ${expression}).catch(() => false)`)) return true;
        } catch (e) {
          if (!e.between) throw e;
        }
        await rest(asked, 50);
      } while (Date.now() < end);
      return false;
    },
    // Until the game has shown some more frames: whatever it was given
    // before has been handled.
    async settle(frames = 3) {
      const from = await raw.evaluate("window.framesShown");
      return page.untilPage(`window.framesShown >= ${from + frames}`, 5000);
    },
    // Runs action, which reloads the page or leaves it, and waits for the
    // next document to have loaded. False when none did within 30 s.
    async loaded(action) {
      const mark = ++documents;
      try { await raw.evaluate(`window.pelmoraDocument = ${mark}`); } catch (e) { if (!e.between) throw e; }
      // A driver may call a load it waited for failed while the page went
      // on to the next document: that document is what counts.
      let said = null;
      const bound = 30000 * patience, start = Date.now();
      try { await action(); } catch (e) { said = e; }
      // A page that gives no answer at all, or that came only past the
      // bound, the driver's call or the look held up so long (its next
      // document held up where it should come at once, until the browser
      // gave up on what held it), fails the same way.
      let came = await page.untilPage(`window.pelmoraDocument !== ${mark} && document.readyState === "complete"`, 30000)
        .catch((e) => { console.log(`(the page gave no answer as it loaded: ${e.message})`); return false; });
      if (came && Date.now() - start > bound) {
        console.log(`(the next document came only after ${((Date.now() - start) / 1000).toFixed(0)} s, past the ${bound / 1000} s it was given)`);
        came = false;
      }
      if (!came) {
        // No document came: the check that asked fails, and the rest go on.
        if (said && !said.between) console.log(`(the driver said of that load: ${said.message})`);
        return false;
      }
      await raw.evaluate(PROBE + (gamepad ? GAMEPAD : ""));
      return true;
    },
    goto: (url) => page.loaded(() => raw.navigate(url)),
    reload: () => page.loaded(() => raw.reload()),
    // A key as the keyboard sends it: down, then up. typed: with its
    // character too, as a page's button takes it.
    key: (name, typed = false) => raw.key(KEYS[name], typed),
    async keys(...names) { for (const n of names) await page.key(n); },
    // A touch on one of the page's buttons (data-button, or its id).
    async tap(button) {
      const [x, y] = await raw.evaluate(`(() => { const r = document.querySelector('[data-button="${button}"], #${button}')
        .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
      await raw.tap(x, y);
    },
    resize: (width, height, touch = false) => raw.resize(width, height, touch),
    // A size the engine can give the page, or the reason it cannot.
    sizeCan: (width, height) => (raw.sizeCan ? raw.sizeCan(width, height) : true),
    close: () => raw.close(),
  };
  return page;
}

// A fresh page of the engine's, at that size, loaded from url. Its waits
// are the engine's patience times as long.
async function pageOpen(browser, url, options = {}) {
  const page = pageMake(await browser.open(options), browser.patience, options);
  if (!(await page.goto(url))) throw new Error(`${browser.name}: ${url} did not load within 30 s`);
  return page;
}

module.exports = { KEYS, pageOpen, pause, valueJson };
