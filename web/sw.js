// The service worker: keeps this build's files so that the page opens and
// works with no network. One cache per build, named for the build's hash;
// a file goes into it only if its bytes are this build's, so the cache never
// mixes two builds. A new build's worker fills its own cache and takes over
// once no page of the old build is open; then the old cache goes.
'use strict';

const build = '@SITE_HASH@';
// Each file of the site by name, with the SHA-256 of its bytes, which the
// build writes in after the marker.
const files = {
  // @SITE_FILES@
};
// One build's cache, named for its scope too: two builds under one origin,
// each in a folder of its own, keep their own caches.
const scope = self.registration.scope;
const cacheName = `quillmap ${scope} ${build}`;
const page = 'index.html';

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The file `name` of this build: the one the page has just loaded, from the
// browser's cache, where that is this build's; else from the network. The
// page is asked for by its folder's address, as it is opened.
async function fileOfBuild(name, hash) {
  for (const mode of ['force-cache', 'reload']) {
    const response = await fetch(name === page ? scope : name, { cache: mode });
    if (response.ok && await sha256(await response.clone().arrayBuffer()) === hash)
      return response;
  }
  throw new Error(`${name} is not the file of build ${build}`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    await Promise.all(Object.entries(files).map(async ([name, hash]) => cache.put(name, await fileOfBuild(name, hash))));
  })().catch(async (error) => {
    await caches.delete(cacheName);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(`quillmap ${scope} `) && name !== cacheName)
        await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The site's own files from the cache; the page itself for its folder's
// address; anything else from the network.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== location.origin)
    return;
  const folder = new URL(scope).pathname;
  const name = url.pathname === folder ? page : url.pathname.slice(folder.length);
  if (url.pathname.startsWith(folder) && Object.hasOwn(files, name))
    event.respondWith(caches.open(cacheName).then((cache) => cache.match(name)).then((kept) => kept ?? fetch(event.request)));
});
