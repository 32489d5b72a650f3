// Firefox (Gecko), headless, over WebDriver BiDi, which it serves itself.
// PELMORA_FIREFOX names the browser (firefox-esr).
"use strict";
const fs = require("fs");
const path = require("path");
const { spawn } = require("child_process");
const { profileEnv, browserSpawn, browserEnd } = require("./process");
const { socketOpen } = require("./socket");

// A value as WebDriver BiDi hands it over (a typed tree), made plain as
// JSON would make it, as the other engines' values come: the page's looks
// return only numbers, strings, flags, arrays and plain objects.
function plain(remote) {
  const { type, value } = remote;
  switch (type) {
    case "null": case "string": case "boolean": return value;
    case "number": return typeof value === "number" ? value : Number(value);
    case "array": return (value || []).map(plain);
    case "object": return Object.fromEntries((value || []).map(([k, v]) => [typeof k === "string" ? k : plain(k), plain(v)]));
    default: return undefined;
  }
}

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
      // The source itself is evaluated, as a script: run through the
      // page's own eval, a page whose Content Security Policy forbids eval
      // (Firefox's own error pages have one) could not be looked at.
      async evaluate(source) {
        const answer = await send("script.evaluate", { expression: source, target: { context }, awaitPromise: true,
                                                       serializationOptions: { maxObjectDepth: null, maxDomDepth: 0 } });
        if (answer.type === "exception") {
          const text = answer.exceptionDetails.text;
          const e = new Error(source + ": " + text);
          e.between = between(text);
          throw e;
        }
        return JSON.parse(JSON.stringify(plain(answer.result)) || "null");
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
