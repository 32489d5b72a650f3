// Keeps the page's files in the browser, so that it plays without the
// network after one visit. web/stamp writes in VERSION, the game's,
// BUILD, a hash of this build's files, and FILES, each file's own hash
// (the first 16 hex digits of its SHA-256). The page asks for its code and data by their hashes
// (pelmora.js?h=...), so a page is only ever given the files of its own
// build: from the cache when the cache holds them whole, else from the
// network when the network's are the ones asked for, else not at all.
"use strict";
const VERSION = "@PELMORA_VERSION@";
const BUILD = "@BUILD@";
const FILES = @FILES@;
const PREFIX = "pelmora " + registration.scope + " ";
const CACHE = PREFIX + VERSION + " " + BUILD;

const hashOf = async (response) => {
  const digest = await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer());
  return [...new Uint8Array(digest)].slice(0, 8).map((b) => b.toString(16).padStart(2, "0")).join("");
};

// The name of one of the page's files that the request asks for, or null.
function nameOf(request) {
  const url = new URL(request.url), scope = new URL(registration.scope);
  if (request.method !== "GET" || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || "index.html";
  return name in FILES ? name : null;
}

// The network's own copy of a file: "reload" sends no validator, so a
// server that tells a new file by its date alone (and a build's zip dates
// every file alike) can never answer with the browser's old copy.
const fetchFresh = (name) => fetch(name, { cache: "reload" });

// Another build's page is on the network. The browser checks for a new
// worker with a validator, and a server that dates a new build's files as
// the last one's (a zip unpacked: its members carry one date) answers that
// its old copy of this script stands: the network's own copy is taken
// first, then the browser is asked to check again.
async function workerRefresh() {
  try {
    // Read whole, so that the browser keeps all of it.
    await (await fetchFresh("sw.js")).arrayBuffer();
    await registration.update();
  } catch (e) { /* offline, or a check already under way */ }
}

// The file from the network when it has the hash wanted, else null.
async function fetchWanted(name, wanted) {
  try {
    const response = await fetchFresh(name);
    return response.ok && (await hashOf(response)) === wanted ? response : null;
  } catch (e) {
    return null;
  }
}

// A new build's files, all of them as the build made them, or none: an
// install that meets another build's file (an upload half done) keeps
// nothing, fails, and is tried again on the next visit. Kept whole, the
// new build waits for a page to hand it over (below).
self.addEventListener("install", (event) => event.waitUntil((async () => {
  const fetched = [];
  for (const [name, wanted] of Object.entries(FILES)) {
    const response = await fetchWanted(name, wanted);
    if (!response) throw new Error(name + " is not this build's");
    fetched.push([name, response]);
  }
  const cache = await caches.open(CACHE);
  for (const [name, response] of fetched) await cache.put(name, response);
})()));

// A page that has loaded its game hands the pages over to the new build's
// worker: never while a page still loads its files, whose answers the
// worker that took them must finish.
self.addEventListener("message", (event) => {
  if (event.data === "take over") self.skipWaiting();
});

// In use: it takes every open page of this scope, those of older builds
// among them (in another tab, one may still be loading its own files).
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const name = nameOf(event.request);
  if (name) event.respondWith(answer(event, name, new URL(event.request.url).searchParams.get("h")));
});

// This scope's caches, this build's first.
async function cachesOwn() {
  const keys = (await caches.keys()).filter((key) => key.startsWith(PREFIX) && key !== CACHE);
  return [CACHE, ...keys];
}

// The file with the hash wanted from any of this scope's caches, else null:
// a page of an older build, taken by this worker as it loads, still gets
// its own build's files whole while that build's cache is kept.
async function cachedWanted(name, wanted) {
  for (const key of await cachesOwn()) {
    const cached = await (await caches.open(key)).match(name);
    if (cached && (await hashOf(cached)) === wanted) return cached;
  }
  return null;
}

// The older builds' caches go when a visit is given this build's page and
// no newer worker is on its way (its install may be filling its cache):
// a page of theirs that was still loading as this worker took it has been
// left for this one.
async function cachesPrune() {
  const older = (await cachesOwn()).slice(1);
  if (registration.installing || registration.waiting) return;
  for (const key of older) await caches.delete(key);
}

async function answer(event, name, asked) {
  // The page itself comes from the network while there is one: a new
  // build's page then asks for the new build's files, which this worker
  // fetches for it.
  const visit = event.request.mode === "navigate";
  if (name === "index.html") {
    try {
      const response = await fetchFresh(name);
      if (response.ok) {
        // The page comes at once, and the look for a new worker goes on
        // beside it, not as part of this event: where the browser ends
        // that look only once the new worker is in charge, and lets it be
        // only once this worker's events are over, neither would ever come.
        if ((await hashOf(response)) !== FILES[name]) workerRefresh();
        else if (visit) event.waitUntil(cachesPrune());
        return response;
      }
    } catch (e) { /* offline: the cached page */ }
  }
  const wanted = asked || FILES[name];
  const cached = await cachedWanted(name, wanted);
  if (cached) {
    if (visit && wanted === FILES[name]) event.waitUntil(cachesPrune());
    return cached;
  }
  // Damaged in the cache, or another build's no cache keeps: from the
  // network, and kept again when it is this build's.
  const response = await fetchWanted(name, wanted);
  if (!response) return Response.error();
  if (wanted === FILES[name]) await (await caches.open(CACHE)).put(name, response.clone());
  return response;
}
