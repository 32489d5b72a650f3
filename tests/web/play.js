// The page played as a player plays it, the same tables in every engine:
// the title read from the canvas's pixels, every game key, a turn, the
// end and "Play again", the handheld's buttons drawn for touch and on a
// gamepad, the canvas fitted to windows, the page while the game loads,
// and what it says when the game cannot start or stops.
"use strict";
const { check, need, skip } = require("./tally");
const { KEYS, pageOpen } = require("./page");
const { titleShown, boardRead, ballCount, queueRead, cursorFind, cursorAt, dealt, reachableFind, cursorKeys } = require("./canvas");

const said = (page) => page.evaluate('document.getElementById("said").textContent');
const endShown = 'document.getElementById("said").textContent.includes("The game has ended")';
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
  const reloaded = await page.loaded(() => page.key(key, true));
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
    const can = page.sizeCan(width, height);
    if (can !== true) {
      skip(`${name}: the canvas is shown at its fit`, can);
      continue;
    }
    await page.resize(width, height, touch);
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

async function playTests(browser, server) {
  const base = server.base();
  // Keys: the title, every key on a page that can scroll, a turn played,
  // the end, and Space on "Play again".
  {
    const page = await pageOpen(browser, base, { width: 800, height: 420 });
    need("the title appears", await page.until(titleShown, 20000));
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
    need("the title appears at 1280x720", await page.until(titleShown, 20000));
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
    if (browser.can.touch !== true) {
      skip(`${how}: the nine buttons, each tapped twice, and the canvas fitted beside them`, browser.can.touch);
      continue;
    }
    const page = await pageOpen(browser, base, { width, height, touch: true });
    need(`${how}: the title appears`, await page.until(titleShown, 20000));
    const shown = await page.evaluate('[...document.querySelectorAll("[data-button]")].map((b) => b.offsetParent !== null && b.getAttribute("data-button")).join(" ")');
    check(`${how}: all nine buttons show`, shown.split(" ").sort().join(" ") === "a b down left right select start up x", shown);
    await buttonsCheck(page, how, (button) => page.tap(button));
    if (width < height) {
      await fitCheck(page, true);
      await page.resize(width, height, true);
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
    need("gamepad: the title appears", await page.until(titleShown, 20000));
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

module.exports = { playTests };
