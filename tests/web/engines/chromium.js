// Chromium (Blink), headless, over its DevTools protocol.
// PELMORA_CHROMIUM names the browser (chromium).
"use strict";
const { spawn } = require("child_process");
const { profileEnv, browserSpawn, browserEnd } = require("./process");
const { socketOpen } = require("./socket");

// A call answered so came while the page was between two documents (a
// reload or a navigation).
const between = (text) => /navigated or closed|Cannot find (default )?(execution )?context|context was destroyed/.test(text);

async function start(profile) {
  const args = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--remote-debugging-port=0", "--user-data-dir=" + profile,
                "--window-size=1280,720", "about:blank"];
  // Chromium will not start as root with its sandbox; players are not root.
  if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
  const child = browserSpawn(spawn, process.env.PELMORA_CHROMIUM || "chromium", args, profileEnv(profile));
  const address = await child.said(/DevTools listening on (ws:\/\/\S+)/, "Chromium");
  const socket = await socketOpen(address, {
    errorOf: (message) => (message.error ? JSON.stringify(message.error) : null), between });
  const { listeners } = socket;
  const send = (method, params, sessionId) => socket.send(method, params, { sessionId });

  async function open({ width = 1280, height = 720, touch = false, noWorkers = false, watchRequests = false } = {}) {
    const { targetId } = await send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
    const call = (method, params) => send(method, params, sessionId);
    const page = {
      send: call,
      failures: [],
      async evaluate(expression) {
        const { result, exceptionDetails } = await call("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
        if (exceptionDetails) {
          const e = new Error(expression + ": " + JSON.stringify(exceptionDetails));
          e.between = between(e.message);
          throw e;
        }
        return result.value;
      },
      async key(k, typed) {
        const down = typed ? { type: "keyDown", text: k[4] } : { type: "rawKeyDown" };
        for (const type of [down, { type: "keyUp" }]) {
          await call("Input.dispatchKeyEvent", { ...type, windowsVirtualKeyCode: k[0], nativeVirtualKeyCode: k[0],
                                                 key: k[1], code: k[2], location: k[3] });
        }
      },
      async tap(x, y) {
        await call("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
        await call("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      },
      async resize(w, h, inTouch) {
        await call("Emulation.setDeviceMetricsOverride", { width: w, height: h, deviceScaleFactor: 1, mobile: inTouch });
      },
      navigate: (url) => call("Page.navigate", { url }),
      reload: () => call("Page.reload"),
      close: () => send("Target.closeTarget", { targetId }),
    };
    await page.resize(width, height, touch);
    if (touch) await call("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    // A browser without service workers, as some private windows are.
    if (noWorkers) await call("Page.addScriptToEvaluateOnNewDocument", { source: "delete Navigator.prototype.serviceWorker;" });
    if (watchRequests) {
      // Every request the page or the browser makes for it that fails or
      // is answered with an error.
      const urls = new Map();
      listeners.add((m) => {
        if (m.sessionId !== sessionId) return;
        if (m.method === "Network.requestWillBeSent") urls.set(m.params.requestId, m.params.request.url);
        if (m.method === "Network.responseReceived" && m.params.response.status >= 400) {
          page.failures.push(`${m.params.response.url}: ${m.params.response.status}`);
        }
        if (m.method === "Network.loadingFailed" && !m.params.canceled) {
          page.failures.push(`${urls.get(m.params.requestId)}: ${m.params.errorText}`);
        }
      });
      await call("Network.enable");
    }
    await call("Page.enable");
    await call("Runtime.enable");
    return page;
  }

  return {
    name: "chromium",
    patience: 1,
    output: () => child.output(),
    pid: child.pid,
    // The processes that run pages, by their command lines.
    pageProcess: /--type=renderer/,
    // What the other engines' drivers cannot do, each with its reason.
    can: { touch: true, noWorkers: true, requests: true, chromium: true },
    send,
    open,
    close: () => { socket.close(); return browserEnd(child); },
  };
}

module.exports = { start };
