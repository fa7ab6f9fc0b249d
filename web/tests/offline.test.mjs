// Offline and installable: after one visit the page loads and works with no
// network; a new build's files replace the old ones all at once, and a file
// of another build is never kept; two builds in two folders of one host keep
// their own files and names; the manifest and its icons.
import {
  launch,
  openPage,
  scratch,
  serve,
  siteDir,
  type,
  unless,
  until,
  valueOf,
  waitForBoards,
} from './browser.mjs';
import { gridsOf, nativeReport } from './reports.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

let browser;
before(async () => {
  browser = await launch();
});
after(() => browser?.close());

// A copy of the site, to change as a new build would.
function siteCopy() {
  const dir = scratch('site');
  fs.cpSync(siteDir, dir, { recursive: true });
  return dir;
}

// `text` with `pattern` replaced, which must be in it.
function rewritten(text, pattern, replacement) {
  assert.match(text, pattern);
  return text.replace(pattern, replacement);
}
// The worker's entries, as the minifier writes them.
const iconEntry = /(["'])cell-A\.svg\1: ?(["'])[0-9a-f]{64}\2/;
const buildEntry = /build ?= ?(["'])[0-9a-f]{16}\1/;

// Changes an icon in the copy as a new build would, adding `mark` to its
// end; with `worker`, writes the new build's worker too, naming the new
// file's hash.
function newBuild(dir, { mark, worker }) {
  const file = path.join(dir, 'cell-A.svg');
  fs.appendFileSync(file, `\n<!-- ${mark} -->\n`);
  if (!worker) return;
  const hash = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
  const sw = rewritten(
    fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'),
    iconEntry,
    `'cell-A.svg':'${hash}'`,
  );
  fs.writeFileSync(
    path.join(dir, 'sw.js'),
    rewritten(sw, buildEntry, `build='${hash.slice(0, 16)}'`),
  );
}

const newContext = () => browser.newContext();

// Opens the page and waits until the service worker controls it.
async function visit(context, url) {
  const page = await openPage(context, url);
  await page.waitFor(() => navigator.serviceWorker.controller !== null);
  return page;
}

// Has the service worker look for a new worker and waits until it is
// through installing (its statechange, within 20 s): 'waiting' for a new
// worker installed, 'refused' for one that failed to install.
function updated(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    const worker = registration.installing;
    if (worker !== null) {
      await new Promise((resolve, reject) => {
        const late = setTimeout(
          () => reject(new Error('the new worker still installing after 20 s')),
          20000,
        );
        const through = () => {
          if (worker.state !== 'installing') {
            clearTimeout(late);
            resolve();
          }
        };
        worker.addEventListener('statechange', through);
        through();
      });
    }
    return registration.waiting ? 'waiting' : 'refused';
  });
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

// Runs `run(server, context)` with a server of the site and a context of
// its own, both gone after it, however it ends.
async function withSite(run) {
  const server = await serve();
  const context = await newContext();
  try {
    return await run(server, context);
  } finally {
    await context.close();
    await server.stop();
  }
}

// The site's files that the worker keeps, as paths: all but itself.
const siteFiles = (function walk(dir, at) {
  return fs
    .readdirSync(dir, { withFileTypes: true })
    .flatMap((entry) =>
      entry.isDirectory()
        ? walk(path.join(dir, entry.name), `${at}${entry.name}/`)
        : entry.name === 'sw.js' && at === '/'
          ? []
          : [`${at}${entry.name}`],
    );
})(siteDir, '/');
const languageFolders = [
  ...new Set(
    siteFiles
      .filter((name) => name.endsWith('/index.html'))
      .map((name) => name.slice(0, -'index.html'.length)),
  ),
];

// Waits until the worker, asked once the page was idle, has kept every
// file of the site, each language's page and manifest too.
function allKept(page) {
  return page.waitFor(async (count) => {
    const names = await caches.keys();
    return names.length === 1 && (await (await caches.open(names[0])).keys()).length === count;
  }, siteFiles.length);
}
const served = (page, name) => page.evaluate((file) => fetch(file).then((r) => r.text()), name);

test(
  'after one visit it loads and works with no network',
  { timeout: 60000, ...unless('serviceWorker') },
  async () => {
    const server = await serve();
    const context = await newContext();
    const page = await visit(context, `${server.origin}/`);
    await server.stop();
    for (const url of [`${server.origin}/`, `${server.origin}/index.html#name=Simon`]) {
      await page.goto(url);
      await waitForBoards(page);
    }
    await type(page, 'Simonbelmont');
    const grids = await page.$$eval('[data-level]', (boards) =>
      boards.map((b) => [...b.querySelectorAll('[data-icon]')].map((c) => c.dataset.icon)),
    );
    assert.deepEqual(grids, gridsOf(nativeReport('Simonbelmont')));
    assert.ok(await page.$eval('#legend li', (li) => li.checkVisibility()));
    await context.close();
  },
);

// The worker keeps the files that the page has just loaded, from the
// browser's cache, and fetches only the others. The favicon is the one file
// that the browser itself fetches, in a request of its own that the page's
// cache does not serve: Chromium may make it while the worker is keeping
// the icon, so that one may come twice.
test('a first visit fetches each file once', { timeout: 60000, ...unless('serviceWorker') }, () =>
  withSite(async (server, context) => {
    const page = await visit(context, `${server.origin}/`);
    await allKept(page);
    const counts = {};
    for (const name of server.served) counts[name] = (counts[name] ?? 0) + 1;
    const favicon = '/icon-192.png';
    assert.ok((counts[favicon] ?? 0) <= 2, server.served.join(' '));
    assert.deepEqual(
      Object.entries(counts).filter(([name, n]) => n > 1 && name !== favicon),
      [],
      server.served.join(' '),
    );
    // Every file kept, each fetched by the page or the worker.
    assert.deepEqual(
      siteFiles.filter((name) => !(counts[name] >= 1)),
      [],
      server.served.join(' '),
    );
  }),
);

test(
  'a new build replaces the kept files all at once, and a file of another build is never kept',
  { timeout: 60000, ...unless('serviceWorker') },
  async () => {
    const dir = siteCopy();
    const server = await serve(dir);
    const context = await newContext();
    let page = await visit(context, `${server.origin}/`);
    const [first] = await cacheNames(page);

    // The worker names an icon with a hash that neither the server's file
    // nor the one the browser holds has: the new worker is refused and the
    // first build stays whole.
    newBuild(dir, { mark: 'stale', worker: false });
    const sw = rewritten(
      fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'),
      iconEntry,
      `'cell-A.svg':'${'0'.repeat(64)}'`,
    );
    fs.writeFileSync(
      path.join(dir, 'sw.js'),
      rewritten(sw, buildEntry, "build='0123456789abcdef'"),
    );
    assert.equal(await updated(page), 'refused');
    assert.deepEqual(await cacheNames(page), [first]);
    assert.ok(!(await served(page, 'cell-A.svg')).includes('stale'));

    // A whole new build: its worker fills its own cache and, once no page of
    // the old build is open, serves it and drops the old one.
    newBuild(dir, { mark: 'next', worker: true });
    assert.equal(await updated(page), 'waiting');
    assert.ok(
      !(await served(page, 'cell-A.svg')).includes('next'),
      'the open page got a file of the new build',
    );
    await page.close();
    page = await visit(context, `${server.origin}/`);
    await page.waitFor(() => caches.keys().then((names) => names.length === 1));
    const [second] = await cacheNames(page);
    assert.notEqual(second, first);
    assert.ok((await served(page, 'cell-A.svg')).includes('next'));
    await context.close();
    await server.stop();
    fs.rmSync(dir, { recursive: true });
  },
);

// After one visit, in any language, every language's page opens offline,
// its grids worked out there; the list's links lead to pages that open.
test(
  "after one visit, every language's page works offline",
  { timeout: 90000, ...unless('serviceWorker') },
  () =>
    withSite(async (server, context) => {
      const page = await visit(context, `${server.origin}/es/`);
      await allKept(page);
      await server.stop();
      for (const folder of languageFolders) {
        await page.goto(`${server.origin}${folder}#name=Trevor`);
        await waitForBoards(page);
        const lang = await page.evaluate(() => document.documentElement.lang);
        assert.equal(folder === '/' ? 'en' : folder.slice(1, -1), lang);
        const grids = await page.$$eval('[data-level]', (boards) =>
          boards.map((b) => [...b.querySelectorAll('[data-icon]')].map((c) => c.dataset.icon)),
        );
        assert.deepEqual(grids, gridsOf(nativeReport('Trevor')), folder);
      }
    }),
);

// Offline, a language whose page is not kept yet cannot open; picked from
// the list, it is not remembered, and the root still opens.
test(
  "a language picked offline whose page cannot open never becomes the root's",
  { timeout: 60000, ...unless('serviceWorker') },
  () =>
    withSite(async (server, context) => {
      const page = await visit(context, `${server.origin}/`);
      await allKept(page);
      await page.evaluate(async () =>
        (await caches.open((await caches.keys())[0])).delete('ja/index.html'),
      );
      await server.stop();
      const root = await page.url();
      await page.click('footer nav.languages a[hreflang="ja"]');
      await until(
        async () => (await page.url().catch(() => root)) !== root,
        'the way to the Japanese page',
      );
      const again = await context.newPage();
      await again.goto(`${server.origin}/`);
      await waitForBoards(again);
      assert.deepEqual(
        await again.evaluate(() => [location.pathname, document.documentElement.lang]),
        ['/', 'en'],
      );
    }),
);

// The registration whose scope is `folder` once its worker is active, as a
// page of that folder sees it.
function activeIn(page, folder) {
  return page.waitFor(async (wanted) => {
    const registration = await navigator.serviceWorker.getRegistration();
    return (
      new URL(registration?.scope ?? location.origin).pathname === wanted &&
      registration.active?.state === 'activated'
    );
  }, folder);
}

test(
  'two builds in two folders of one host keep their own offline copies and their own names',
  { timeout: 60000, ...unless('serviceWorker') },
  async () => {
    // A build at /quillmap/ and a preview of the next beside it, in a folder
    // inside its folder, as a host of both serves them.
    const root = scratch('host');
    const main = path.join(root, 'quillmap');
    fs.cpSync(siteDir, main, { recursive: true });
    fs.cpSync(siteDir, path.join(main, 'next'), { recursive: true });
    newBuild(path.join(main, 'next'), { mark: 'next', worker: true });
    const server = await serve(root);
    const context = await newContext();

    let page = await openPage(context, `${server.origin}/quillmap/`);
    await type(page, 'Simon');
    await page.waitFor(() => location.hash === '#name=Simon');
    await activeIn(page, '/quillmap/');
    const [first] = await cacheNames(page);
    await page.close();
    page = await openPage(context, `${server.origin}/quillmap/next/`);
    await type(page, 'Trevor');
    await page.waitFor(() => location.hash === '#name=Trevor');
    await activeIn(page, '/quillmap/next/');
    const names = await cacheNames(page);
    assert.equal(names.length, 2, names.join(', '));
    assert.ok(names.includes(first), "the other build's offline copy is gone");
    await page.close();

    // Each folder opens on the name typed there, offline too.
    await server.stop();
    for (const [folder, name] of [
      ['/quillmap/', 'Simon'],
      ['/quillmap/next/', 'Trevor'],
    ]) {
      page = await openPage(context, `${server.origin}${folder}`);
      assert.equal(await valueOf(page, 'input#name'), name, folder);
      assert.equal(
        (await served(page, 'cell-A.svg')).includes('next'),
        folder.endsWith('next/'),
        folder,
      );
      await page.close();
    }
    await context.close();
    fs.rmSync(root, { recursive: true });
  },
);

// Width and height of a PNG, from its header.
const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

test('it can be installed: a manifest, its icons and a favicon of its own', async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.start_url, './');
  // Each language's app spans the whole site, its language list with it,
  // and says its language.
  for (const folder of languageFolders) {
    const own = JSON.parse(
      fs.readFileSync(path.join(siteDir, folder, 'manifest.webmanifest'), 'utf8'),
    );
    const base = new URL(`${folder}manifest.webmanifest`, 'http://site.example');
    assert.equal(new URL(own.scope, base).pathname, '/', folder);
    assert.equal(own.lang, folder === '/' ? 'en' : folder.slice(1, -1), folder);
  }
  for (const key of ['name', 'short_name', 'theme_color', 'background_color'])
    assert.ok(manifest[key], key);
  const sizes = manifest.icons.map((icon) => {
    const bytes = fs.readFileSync(path.join(siteDir, icon.src));
    if (icon.type === 'image/svg+xml')
      return bytes.toString().startsWith('<svg') ? 'any' : 'not an SVG';
    return pngSize(bytes).join('x');
  });
  assert.deepEqual(
    sizes,
    manifest.icons.map((icon) => icon.sizes),
  );
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'));

  const server = await serve();
  const context = await newContext();
  const page = await openPage(context, `${server.origin}/`);
  const links = await page.$$eval('link[rel~="icon"], link[rel="manifest"]', (found) =>
    Promise.all(found.map((l) => fetch(l.href).then((r) => `${l.rel} ${r.status}`))),
  );
  assert.deepEqual(links.sort(), ['icon 200', 'manifest 200']);
  // The maskable icon fills its square, and draws nothing outside the safe
  // zone (a circle of 40% of its side) but its background.
  const maskable = manifest.icons.filter((icon) => icon.purpose === 'maskable');
  assert.deepEqual(
    maskable.map((icon) => [icon.type, icon.sizes]),
    [['image/png', '512x512']],
  );
  const drawn = await page.evaluate(async (src) => {
    const image = new Image();
    image.src = src;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 512;
    const paint = canvas.getContext('2d');
    paint.drawImage(image, 0, 0);
    const data = paint.getImageData(0, 0, 512, 512).data;
    const counts = { outside: 0, inside: 0 };
    for (let k = 0; k < 512 * 512; ++k) {
      const differs =
        [0, 1, 2].some((c) => Math.abs(data[4 * k + c] - data[c]) > 8) || data[4 * k + 3] < 255;
      const [x, y] = [(k % 512) + 0.5, Math.floor(k / 512) + 0.5];
      if (differs)
        counts[(x - 256) ** 2 + (y - 256) ** 2 > (0.4 * 512) ** 2 ? 'outside' : 'inside'] += 1;
    }
    return counts;
  }, maskable[0].src);
  assert.ok(drawn.outside === 0 && drawn.inside > 10000, JSON.stringify(drawn));
  await context.close();
  await server.stop();
});
