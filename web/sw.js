// The offline copy of the game. The build writes the version and the list of
// files above this line: every file but this one and the page has its content's
// hash in its name, so a version's files can never mix with another's.
//
// Every file of the version is put in the cache when the worker is installed and
// served from the cache from then on, first. A hashed name is its content, so a
// copy in the browser's HTTP cache (the page has just downloaded most of them) is
// always right and is taken as it is; only the page and the manifest, whose names
// stay, are revalidated with the server. A new version installs beside the old one
// and takes over on the next launch, once no page of the old one is open; the
// old version's cache is dropped then.
"use strict";
const CACHE = "pursuit-" + self.PURSUIT_VERSION;

self.addEventListener("install", (event) => {
  const hashed = /\.[0-9a-f]{12}\.[a-z]+$/;
  const requests = self.PURSUIT_FILES.map((f) => new Request(f, { cache: hashed.test(f) ? "force-cache" : "no-cache" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("pursuit-") && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // Any address of the page (with ?scene=… too) is this version's page.
  const navigate = request.mode === "navigate";
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(navigate ? "./" : request))
      .then((hit) => hit || fetch(request)));
});
