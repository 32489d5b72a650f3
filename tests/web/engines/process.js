// A browser's process, started in a process group of its own so that its
// helpers end with it, and ended by its group's id.
"use strict";
const path = require("path");

// The environment of a browser whose every file stays in its profile
// folder: its home and the desktop's cache, configuration and data
// folders, where browsers keep what a profile does not hold (crash
// reports, GTK's settings cache).
function profileEnv(profile, more = {}) {
  return { ...process.env, HOME: profile, XDG_CACHE_HOME: path.join(profile, "cache"),
           XDG_CONFIG_HOME: path.join(profile, "config"), XDG_DATA_HOME: path.join(profile, "data"), ...more };
}

// Every process the tests start, and whether it leads a group of its own:
// a signal that ends the tests (CI's time limit, a person's Ctrl-C) comes
// to the tests' process group, which the browsers have left, and
// processesEnd() ends them.
const started = new Map();
const processKeep = (child, group) => { started.set(child, group); return child; };

// Every process the tests started killed, with its group, and the groups
// waited for until none of them is left (10 s at most each).
async function processesEnd() {
  for (const [child, group] of started) {
    try { process.kill(group ? -child.pid : child.pid, "SIGKILL"); } catch (e) { /* already gone */ }
  }
  for (const [child, group] of started) if (group) await groupGone(child.pid).catch(() => {});
}

function browserSpawn(spawn, command, args, env) {
  const child = processKeep(spawn(command, args, { stdio: ["ignore", "pipe", "pipe"], detached: true, env }), true);
  let text = "";
  const heard = new Set();
  for (const stream of [child.stdout, child.stderr]) {
    stream.on("data", (chunk) => { text += chunk; for (const h of heard) h(); });
  }
  const ended = new Promise((resolve) => child.on("exit", resolve));
  // The first match of pattern in what the browser says, within 30 s.
  child.said = (pattern, name) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${name} did not say it was listening: ${text}`)), 30000);
    const hear = () => {
      const found = pattern.exec(text);
      if (found) { heard.delete(hear); clearTimeout(timer); resolve(found[1]); }
    };
    heard.add(hear);
    hear();
    ended.then(() => { clearTimeout(timer); reject(new Error(`${name} ended: ${text}`)); });
  });
  child.ended = ended;
  // What it has said on its output and its errors, the last 3000 bytes.
  child.output = () => text.slice(-3000);
  return child;
}

// The group killed, and waited for until none of it is left (10 s at most).
async function browserEnd(child) {
  try { process.kill(-child.pid, "SIGKILL"); } catch (e) { /* already gone */ }
  await child.ended;
  await groupGone(child.pid);
}

async function groupGone(pgid) {
  for (const end = Date.now() + 10000; Date.now() < end;) {
    try { process.kill(-pgid, 0); } catch (e) { return; }
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`process group ${pgid} is still there 10 s after it was killed`);
}

module.exports = { profileEnv, browserSpawn, browserEnd, groupGone, processKeep, processesEnd };
