// WebKitGTK's MiniBrowser, on an X display of its own (Xvfb), over
// classic WebDriver (WebKitWebDriver). PELMORA_MINIBROWSER names the
// browser (found under /usr/lib/<triplet>/webkit2gtk-4.1/).
"use strict";
const fs = require("fs");
const http = require("http");
const net = require("net");
const path = require("path");
const { spawn } = require("child_process");
const { profileEnv, browserSpawn, browserEnd, groupGone, processKeep } = require("./process");
const { pause, valueJson } = require("../page");

// The driver says "Could not parse script result" when the page it ran in
// went away (a reload, or its process ended) while it answered.
const between = (text) => /unload|navigat|no such frame|no such window|detached|Could not parse script result/i.test(text);

function miniBrowserFind() {
  if (process.env.PELMORA_MINIBROWSER) return process.env.PELMORA_MINIBROWSER;
  for (const lib of ["/usr/lib", ...fs.readdirSync("/usr/lib").map((d) => path.join("/usr/lib", d))]) {
    const file = path.join(lib, "webkit2gtk-4.1", "MiniBrowser");
    if (fs.existsSync(file)) return file;
  }
  throw new Error("no MiniBrowser under /usr/lib/*/webkit2gtk-4.1 (webkit2gtk-driver's dependencies)");
}

const portFree = () => new Promise((resolve) => {
  const s = net.createServer().listen(0, "127.0.0.1", () => { const { port } = s.address(); s.close(() => resolve(port)); });
});

// What a process is doing, from /proc: its state, where in the kernel it
// waits, and its children's command lines.
function processSay(pid) {
  const read = (file) => { try { return fs.readFileSync(`/proc/${pid}/${file}`, "utf8"); } catch (e) { return ""; } };
  const state = (read("status").match(/^State:\s*(.*)$/m) || [, "gone"])[1];
  const children = read(`task/${pid}/children`).trim().split(/\s+/).filter(Boolean)
    .map((child) => { try { return fs.readFileSync(`/proc/${child}/cmdline`, "utf8").replace(/\0/g, " ").trim(); } catch (e) { return child; } });
  return `state ${state}, waiting in ${read("wchan") || "?"}, children: ${children.join("; ") || "none"}`;
}

// Asked to end, the X server takes its socket away with it; killed, it
// would leave it behind, and every later server would have to pass over
// that display. So it is asked first, and killed after 10 s.
async function displayEnd(x) {
  try { process.kill(-x.pid, "SIGTERM"); } catch (e) { /* already gone */ }
  await Promise.race([x.ended, pause(10000)]);
  await browserEnd(x);
}

// An X display of its own, the number Xvfb chose said on a pipe; an error
// marked silent when it named none within 30 s.
async function displayTry() {
  const child = processKeep(spawn("Xvfb", ["-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "2200x1400x24"],
                                  { stdio: ["ignore", "ignore", "pipe", "pipe"], detached: true }), true);
  const ended = new Promise((resolve) => child.on("exit", resolve));
  const x = { ended, pid: child.pid };
  x.display = await new Promise((resolve, reject) => {
    let said = "", text = "";
    const timer = setTimeout(() => {
      const e = new Error(`Xvfb gave no display within 30 s (${processSay(child.pid)}): ${text}`);
      e.silent = true;
      reject(e);
    }, 30000);
    child.stderr.on("data", (c) => { text += c; });
    child.stdio[3].on("data", (c) => {
      said += c;
      if (said.includes("\n")) { clearTimeout(timer); resolve(":" + said.trim()); }
    });
    ended.then(() => reject(new Error("Xvfb ended: " + text)));
  }).catch(async (e) => { await displayEnd(x); throw e; });
  return x;
}

// Once in twenty loaded runs, an Xvfb said nothing for 30 s, with nothing
// on its errors: the tests' own X server, not the page under test, so a
// second one is started, and the first one's state told.
async function displayStart() {
  try {
    return await displayTry();
  } catch (e) {
    if (!e.silent) throw e;
    console.log(`(${e.message.trim()}; starting another)`);
    return displayTry();
  }
}

// One call of the driver's: its value, or an error naming the call.
function call(port, method, where, body) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? undefined : JSON.stringify(body);
    const request = http.request({ host: "127.0.0.1", port, method, path: where, timeout: 60000,
                                   headers: data ? { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(data) } : {} },
                                 (response) => {
      let text = "";
      response.on("data", (c) => { text += c; });
      response.on("end", () => {
        let value;
        try { value = JSON.parse(text).value; } catch (e) { reject(new Error(`${method} ${where}: ${text}`)); return; }
        if (response.statusCode !== 200) {
          const said = value && value.error + ": " + value.message;
          const e = new Error(`${method} ${where}: ${said}`);
          e.between = between(said);
          reject(e);
        } else resolve(value);
      });
    });
    request.on("timeout", () => request.destroy(new Error(`${method} ${where}: no answer within 60 s`)));
    request.on("error", reject);
    if (data) request.write(data);
    request.end();
  });
}

async function start(profile) {
  const x = await displayStart();
  const port = await portFree();
  const env = profileEnv(profile, { DISPLAY: x.display, GTK_A11Y: "none", NO_AT_BRIDGE: "1",
    // WebKitGTK 2.50's threaded compositor fails an assertion (the web
    // process dies: "trap invalid opcode" in the kernel's log) now and
    // then on a loaded machine; without compositing the page is drawn as
    // in a browser with no GPU to composite on.
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    // GLib's proxy resolver (libproxy, through glib-networking) held one
    // load in two for 5 to 15 s, looking for a proxy set-up this machine
    // does not have: the pages are on 127.0.0.1, reached directly.
    GIO_USE_PROXY_RESOLVER: "dummy" });
  const driver = browserSpawn(spawn, process.env.PELMORA_WEBKITDRIVER || "WebKitWebDriver",
                              ["--port=" + port, "--host=127.0.0.1"], env);
  const end = Date.now() + 30000;
  for (;;) {
    try {
      if ((await call(port, "GET", "/status")).ready) break;
    } catch (e) {
      if (Date.now() > end) throw new Error("WebKitWebDriver did not answer within 30 s: " + e.message);
    }
    await pause(50);
  }
  const { sessionId } = await call(port, "POST", "/session", { capabilities: { alwaysMatch: {
    "webkitgtk:browserOptions": { binary: miniBrowserFind(), args: ["--automation"] } } } });
  const at = (where) => `/session/${sessionId}${where}`;
  const home = await call(port, "GET", at("/window"));
  let current = home;
  const into = async (handle) => {
    if (current !== handle) await call(port, "POST", at("/window"), { handle });
    current = handle;
  };
  // The browser's own rows above the page: the window is that much larger.
  let chrome = null;

  async function open({ width = 1280, height = 720 } = {}) {
    const { handle } = await call(port, "POST", at("/window/new"), { type: "window" });
    const to = async (method, where, body) => { await into(handle); return call(port, method, at(where), body); };
    const page = {
      async evaluate(source) {
        const script = `const done = arguments[arguments.length - 1];
          ${valueJson(source)}.then((value) => done({ value }), (e) => done({ error: String(e && e.stack || e) }));`;
        const answer = await to("POST", "/execute/async", { script, args: [] }).catch((e) => {
          e.message = `${source.slice(0, 120)}: ${e.message}`;
          throw e;
        });
        if (answer.error) {
          const e = new Error(source + ": " + answer.error);
          e.between = between(answer.error);
          throw e;
        }
        return JSON.parse(answer.value);
      },
      async key(k) {
        await to("POST", "/actions", { actions: [{ type: "key", id: "keyboard",
          actions: [{ type: "keyDown", value: k[5] }, { type: "keyUp", value: k[5] }] }] });
      },
      async resize(w, h) {
        if (!chrome) {
          // The window at its narrowest: the browser's toolbar sets how
          // narrow a page it can show.
          await to("POST", "/window/rect", { width: 100, height: 700 });
          const inner = await page.evaluate("[innerWidth, innerHeight, outerWidth]");
          chrome = [inner[2] - inner[0], 700 - inner[1], inner[0]];
        }
        await to("POST", "/window/rect", { width: w + chrome[0], height: h + chrome[1] });
      },
      // A size the window can be set to, or why not.
      sizeCan: (w) => w >= chrome[2] || `MiniBrowser's window shows a page ${chrome[2]} pixels wide at the least`,
      // The driver's own navigation waits for the page's load.
      navigate: (url) => to("POST", "/url", { url }),
      reload: () => to("POST", "/refresh", {}),
      async close() {
        await to("DELETE", "/window");
        current = null;
        await into(home);
      },
    };
    await page.resize(width, height);
    return page;
  }

  return {
    name: "webkit",
    // MiniBrowser draws its window through GTK, in software, on Xvfb, and
    // the page's pixels reach the tests through three processes: on a
    // loaded machine it is the slowest of the three, and waited for longest.
    patience: 3,
    output: () => driver.output(),
    pid: driver.pid,
    // The processes that run pages, by their command lines.
    pageProcess: /WebKitWebProcess/,
    can: { touch: "WebKitGTK's WebDriver cannot make a page a touch screen",
           noWorkers: "classic WebDriver runs no script of the tests' before the page's own",
           requests: "classic WebDriver tells nothing of a page's requests",
           chromium: "Chromium's own" },
    open,
    async close() {
      await call(port, "DELETE", at("")).catch(() => {});
      await browserEnd(driver);
      await displayEnd(x);
    },
  };
}

module.exports = { start };
