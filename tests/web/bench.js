// The benchmark: the game's frames a second, and the share of one core its
// page's main thread is busy (the renderer's, content process's or web
// process's main thread, read from /proc), on the title and in a game; and
// the same of all that process's threads (its compilers', its painters').
// Frames are the game's full-screen clears (window.framesShown).
"use strict";
const fs = require("fs");
const { pageOpen, pause } = require("./page");
const { titleShown, dealt } = require("./canvas");

const TICKS = 100; // the kernel's clock ticks a second, as /proc counts them

// The fields of a /proc stat file after the command's name (state first).
function statRead(file) {
  const stat = fs.readFileSync(file, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

// The user and system CPU time, in clock ticks, that a /proc stat file counts.
function statTicks(file) {
  const fields = statRead(file);
  return Number(fields[11]) + Number(fields[12]);
}

// The processes started from root, however deep.
function descendants(root) {
  const parent = new Map();
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      parent.set(Number(pid), Number(statRead(`/proc/${pid}/stat`)[1]));
    } catch (e) { /* gone */ }
  }
  const out = [];
  for (const pid of parent.keys()) {
    for (let p = pid; p > 1; p = parent.get(p) || 0) if (p === root) { out.push(pid); break; }
  }
  return out;
}

// The CPU time, in seconds, of the pages' processes: of their main
// threads, and of all their threads.
function pageThreadsTime(browser) {
  const time = { main: 0, all: 0 };
  for (const pid of descendants(browser.pid)) {
    try {
      if (!browser.pageProcess.test(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"))) continue;
      time.main += statTicks(`/proc/${pid}/task/${pid}/stat`) / TICKS;
      time.all += statTicks(`/proc/${pid}/stat`) / TICKS;
    } catch (e) { /* gone */ }
  }
  return time;
}

async function bench(browser, base) {
  const page = await pageOpen(browser, base);
  if (!(await page.until(titleShown, 20000))) throw new Error("no title");
  const measure = async (seconds, during) => {
    const frames0 = await page.evaluate("window.framesShown"), busy0 = pageThreadsTime(browser), t0 = Date.now();
    const end = t0 + seconds * 1000;
    while (Date.now() < end) { if (during) await during(); await pause(100); }
    const wall = (Date.now() - t0) / 1000;
    const busy = pageThreadsTime(browser);
    return { fps: ((await page.evaluate("window.framesShown")) - frames0) / wall,
             busy: (busy.main - busy0.main) / wall, all: (busy.all - busy0.all) / wall };
  };
  const title = await measure(10);
  await page.key("space");
  await page.until(dealt);
  let step = 0;
  const game = await measure(10, async () => { await page.key(step++ % 2 ? "Left" : "Right"); });
  for (const [what, m] of [["title", title], ["game", game]]) {
    console.log(`${browser.name} ${what}: ${m.fps.toFixed(1)} frames/s, main thread busy ${(100 * m.busy).toFixed(1)} %, ` +
                `all its threads ${(100 * m.all).toFixed(1)} %`);
  }
  await page.close();
}

module.exports = { bench };
