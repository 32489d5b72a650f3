// Firefox (Gecko), headless, over WebDriver BiDi, which it serves itself.
// PELMORA_FIREFOX names the browser (firefox-esr).
"use strict";
const fs = require("fs");
const path = require("path");
const { spawn } = require("child_process");
const { profileEnv, browserSpawn, browserEnd } = require("./process");
const { socketOpen } = require("./socket");
const { valueJson } = require("../page");

const between = (text) => /destroyed|discarded|no such frame|navigat|unload|realm|context/i.test(text);

async function start(profile) {
  // No first-run pages, no updates, no telemetry: a player's browser at rest.
  fs.writeFileSync(path.join(profile, "user.js"), [
    'user_pref("browser.shell.checkDefaultBrowser", false);',
    'user_pref("browser.startup.homepage_override.mstone", "ignore");',
    'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
    'user_pref("app.update.disabledForTesting", true);',
  ].join("\n") + "\n");
  const child = browserSpawn(spawn, process.env.PELMORA_FIREFOX || "firefox-esr",
                             ["--headless", "--no-remote", "--remote-debugging-port=0", "--profile", profile, "about:blank"],
                             profileEnv(profile));
  const address = await child.said(/WebDriver BiDi listening on (ws:\/\/\S+)/, "Firefox");
  const socket = await socketOpen(address + "/session", {
    errorOf: (message) => (message.type === "error" ? message.error + ": " + message.message : null), between });
  const { send, listeners } = socket;
  await send("session.new", { capabilities: {} });

  async function open({ width = 1280, height = 720, noWorkers = false, watchRequests = false } = {}) {
    const { context } = await send("browsingContext.create", { type: "tab" });
    const page = {
      failures: [],
      async evaluate(source) {
        const answer = await send("script.evaluate", { expression: valueJson(source), target: { context }, awaitPromise: true });
        if (answer.type === "exception") {
          const text = answer.exceptionDetails.text;
          const e = new Error(source + ": " + text);
          e.between = between(text);
          throw e;
        }
        return JSON.parse(answer.result.value);
      },
      key: (k) => send("input.performActions", { context, actions: [{ type: "key", id: "keyboard",
        actions: [{ type: "keyDown", value: k[5] }, { type: "keyUp", value: k[5] }] }] }),
      resize: (w, h) => send("browsingContext.setViewport", { context, viewport: { width: w, height: h } }),
      navigate: (url) => send("browsingContext.navigate", { context, url, wait: "none" }),
      reload: () => send("browsingContext.reload", { context, wait: "none" }),
      close: () => send("browsingContext.close", { context }),
    };
    await page.resize(width, height);
    // A browser without service workers, as some private windows are.
    if (noWorkers) {
      await send("script.addPreloadScript", { functionDeclaration: "() => { delete Navigator.prototype.serviceWorker; }",
                                              contexts: [context] });
    }
    if (watchRequests) {
      listeners.add((m) => {
        if (m.params.context !== context) return;
        if (m.method === "network.responseCompleted" && m.params.response.status >= 400) {
          page.failures.push(`${m.params.request.url}: ${m.params.response.status}`);
        }
        if (m.method === "network.fetchError") page.failures.push(`${m.params.request.url}: ${m.params.errorText}`);
      });
      await send("session.subscribe", { events: ["network.responseCompleted", "network.fetchError"], contexts: [context] });
    }
    return page;
  }

  return {
    name: "gecko",
    patience: 1,
    output: () => child.output(),
    pid: child.pid,
    // The processes that run pages, by their command lines.
    pageProcess: /-isForBrowser/,
    can: { touch: "Firefox's WebDriver BiDi cannot make a page a touch screen (it has no emulation.setTouchOverride)",
           noWorkers: true, requests: true, chromium: "Chromium's own" },
    open,
    close: () => { socket.close(); return browserEnd(child); },
  };
}

module.exports = { start };
