// The page's service worker: keeps every file of the page as this build made it (FILES, their
// digest in VERSION) in a cache of that version and answers the page from it, so that the page
// opens and works with no network after its first visit. A new version (a new digest: the
// browser sees this script change) installs beside the old and waits until the page asks for
// it with "take-update" (the page asks only while no editor runs); it then drops the old cache.
// The build fills in FILES and VERSION (web/page_files.py worker).
"use strict";
const VERSION = "@VERSION@";
const FILES = [@FILES@];
const PREFIX = "quibtask-page_folder-";
const CACHE = PREFIX + VERSION;

self.addEventListener("install", (event) => {
  // Each file from the server, never from the browser's HTTP cache: one version throughout.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" })))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(PREFIX) && name !== CACHE)
                                      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("message", (event) => {
  if (event.data === "take-update") self.skipWaiting();
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The page_folder's folder itself is its index.html.
  const asked = request.url === self.registration.scope ? "index.html" : request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(asked, { ignoreSearch: true }))
    .then((found) => found || fetch(request)));
});
