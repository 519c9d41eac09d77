// The page's service worker: keeps every file of one build (the list make_site.py writes
// below), so the game opens and plays with the network cut after its first visit. Files named
// by their content come from the cache; the page itself, its config and its manifest are asked
// of the network first (a new build shows as soon as it is served) and come from the cache when
// the network fails. Everything else, the rank server's requests among it, goes to the network
// untouched, and fails offline as the game already expects.
"use strict";

const VERSION = "@VERSION@";
const CACHE = "pobbly-" + VERSION;
const PRECACHE = @PRECACHE@;
const FIRST_NETWORK = new Set(["./", "index.html", "config.js", "manifest.webmanifest"]);

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(PRECACHE)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("pobbly-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The name of a request within the worker's folder ("./" for the folder itself), or null for
// anything outside it.
function localName(url) {
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const rest = url.pathname.slice(scope.pathname.length);
  return rest === "" ? "./" : rest;
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const name = localName(url);
  if (name === null || (!FIRST_NETWORK.has(name) && !PRECACHE.includes(name))) return;
  const key = name === "index.html" ? "./" : name;
  if (FIRST_NETWORK.has(name)) {
    event.respondWith(fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(CACHE).then((cache) => cache.put(key, copy));
      }
      return response;
    }).catch(() => caches.open(CACHE).then((cache) => cache.match(key)).then((hit) => hit || Response.error())));
    return;
  }
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key)).then((hit) => hit || fetch(request)));
});
