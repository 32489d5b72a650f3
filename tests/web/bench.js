// The benchmark: the processor time the page's process spends in its other
// threads than the main one (its compilers', its painters') from the
// page's opening until they are quiet; then the game's frames a second,
// and the share of one core its page's main thread is busy (the
// renderer's, content process's or web process's main thread, read from
// /proc), on the title and in a game; and the same of all that process's
// threads. Frames are the game's full-screen clears (window.framesShown).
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

// The CPU time, in seconds, of each of the pages' processes (by pid): of
// its main thread, and of all its threads.
function pageThreadsRead(browser) {
  const times = new Map();
  for (const pid of descendants(browser.pid)) {
    try {
      if (!browser.pageProcess.test(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"))) continue;
      times.set(pid, { main: statTicks(`/proc/${pid}/task/${pid}/stat`) / TICKS, all: statTicks(`/proc/${pid}/stat`) / TICKS });
    } catch (e) { /* gone */ }
  }
  return times;
}

// The CPU time the pages' processes spent between two reads, a process
// that was not there at the first counted from its start.
function pageThreadsSpent(before, after) {
  const spent = { main: 0, all: 0 };
  for (const [pid, t] of after) {
    const t0 = before.get(pid) || { main: 0, all: 0 };
    spent.main += t.main - t0.main;
    spent.all += t.all - t0.all;
  }
  return spent;
}

// A page's loading as its engine's other threads see it: what they spend
// from before the page opens until a second in which they take under a
// twentieth of a core (a minute at most), and when that was.
async function loadMeasure(browser, base) {
  const before = pageThreadsRead(browser), t0 = Date.now();
  const page = await pageOpen(browser, base);
  if (!(await page.until(titleShown, 20000))) throw new Error("no title");
  let last = pageThreadsRead(browser);
  while (Date.now() - t0 < 60000) {
    await pause(1000);
    const now = pageThreadsRead(browser), second = pageThreadsSpent(last, now);
    last = now;
    if (second.all - second.main < 0.05) break;
  }
  const spent = pageThreadsSpent(before, last);
  return { page, others: spent.all - spent.main, quiet: (Date.now() - t0) / 1000 };
}

async function bench(browser, base) {
  const { page, others, quiet } = await loadMeasure(browser, base);
  console.log(`${browser.name} load: other threads ${others.toFixed(1)} s, quiet after ${quiet.toFixed(0)} s`);
  const measure = async (seconds, during) => {
    const frames0 = await page.evaluate("window.framesShown"), busy0 = pageThreadsRead(browser), t0 = Date.now();
    const end = t0 + seconds * 1000;
    while (Date.now() < end) { if (during) await during(); await pause(100); }
    const wall = (Date.now() - t0) / 1000;
    const busy = pageThreadsSpent(busy0, pageThreadsRead(browser));
    return { fps: ((await page.evaluate("window.framesShown")) - frames0) / wall, busy: busy.main / wall, all: busy.all / wall };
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
