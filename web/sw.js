// Keeps the page working offline once it has loaded: every file of the site listed in
// offline.json when the site is built is cached at install (all but the large Japanese font),
// the others when first fetched, then served from the cache first.
const version = '__QV_SITE_VERSION__';
const cacheName = `quorvane-${version}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const files = await (await fetch('offline.json', { cache: 'no-store' })).json();
    const cache = await caches.open(cacheName);
    await cache.addAll(['./', ...files]);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET' || new URL(event.request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cached = await caches.match(event.request, { ignoreSearch: true });
    if (cached) return cached;
    // A file left out at install (the font fetched only for Japanese text) is kept once fetched.
    const response = await fetch(event.request);
    if (response.ok) (await caches.open(cacheName)).put(event.request, response.clone());
    return response;
  })());
});
