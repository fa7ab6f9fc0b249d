// The service worker: keeps this build's files so that the page opens and
// works with no network. It takes the files that every language shares, and
// the pages open, when it is installed; the other languages' pages and
// manifests (the files in their folders, and the root's for English) once a
// page asks for them, when it is idle after its first visit, or when one of
// them is opened. One cache per build, named for the build's hash;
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
// A language's own files: its page and its manifest.
const ofLanguage = (name) => name.endsWith(page) || name.endsWith('manifest.webmanifest');
// The file's name for an address in the scope: a folder's is its page.
const nameOf = (url) => {
  const name = new URL(url).pathname.slice(new URL(scope).pathname.length);
  return name === '' || name.endsWith('/') ? `${name}${page}` : name;
};

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The file `name` of this build: the one the page has just loaded, from the
// browser's cache, where that is this build's; else from the network. The
// page is asked for by its folder's address, as it is opened.
async function fileOfBuild(name, hash) {
  for (const mode of ['force-cache', 'reload']) {
    const response = await fetch(
      name.endsWith(page) ? name.slice(0, -page.length) || scope : name,
      { cache: mode },
    );
    if (response.ok && (await sha256(await response.clone().arrayBuffer())) === hash)
      return response;
  }
  throw new Error(`${name} is not the file of build ${build}`);
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(cacheName);
      // The pages open now, in their languages, with what they share.
      const open = (await self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
        .filter((client) => client.url.startsWith(scope))
        .map((client) => nameOf(client.url));
      const languages = new Set(open.map((name) => name.slice(0, -page.length)));
      const wanted = Object.keys(files).filter(
        (name) => !ofLanguage(name) || languages.has(name.replace(/[^/]*$/, '')),
      );
      await Promise.all(
        wanted.map(async (name) => cache.put(name, await fileOfBuild(name, files[name]))),
      );
    })().catch(async (error) => {
      await caches.delete(cacheName);
      throw error;
    }),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(`quillmap ${scope} `) && name !== cacheName) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

// Every file of the build that is not kept yet: a page asks for them when
// it has nothing else to do. One that cannot come now (the network gone)
// comes when it is next opened.
async function keepTheRest() {
  const cache = await caches.open(cacheName);
  const kept = new Set((await cache.keys()).map((request) => nameOf(request.url)));
  await Promise.all(
    Object.keys(files)
      .filter((name) => !kept.has(name))
      .map(async (name) => {
        try {
          await cache.put(name, await fileOfBuild(name, files[name]));
        } catch {
          // kept later, if ever
        }
      }),
  );
}

self.addEventListener('message', (event) => {
  if (event.data === 'keep the rest') event.waitUntil(keepTheRest());
});

// A file of the site from the cache; one not kept yet (a language's page
// opened for the first time) from the network, and kept if it is this
// build's.
async function respond(name, request) {
  const cache = await caches.open(cacheName);
  const kept = await cache.match(name);
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok && (await sha256(await response.clone().arrayBuffer())) === files[name])
    await cache.put(name, response.clone());
  return response;
}

// The site's own files, a folder's address being its page; anything else
// from the network.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (
    event.request.method !== 'GET' ||
    url.origin !== location.origin ||
    !url.href.startsWith(scope)
  )
    return;
  const name = nameOf(url);
  if (Object.hasOwn(files, name)) event.respondWith(respond(name, event.request));
});
