// Clean loading: over http and from disk, first visit and again, no console
// error or warning, no failed request or error status, nothing asked of any
// other origin, the manifest only where it can load; without WebAssembly or
// JavaScript, or with an engine that does not load, compile or run, the page
// says what is wrong and offers no control; and all of it, the manifest, the
// worker and the icons included, fits in 36 KiB with each file gzipped on
// its own, as a server sends them.
import {
  can,
  engine,
  fileUrl,
  openPage,
  serve,
  siteDir,
  startBoth,
  stopBoth,
  type,
  unless,
  until,
  waitForBoards,
} from './browser.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { foldersIn } from '../catalogues.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

test('it loads cleanly over http and from disk, and asks for nothing but its own files', async (t) => {
  for (const url of [`${server.origin}/`, fileUrl()]) {
    const context = await browser.newContext();
    const page = await openPage(context, url);
    if (url.startsWith('http') && can('serviceWorker'))
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    // Again, with the service worker's files where there is one.
    await page.reload();
    await waitForBoards(page);
    // The favicon and the manifest are asked for after the load; where the
    // DevTools protocol can, the manifest is read, as an install would.
    await page.waitFor(() => document.readyState === 'complete');
    if (page.cdp && url.startsWith('http')) {
      const { errors, url: manifest } = await page.cdp.send('Page.getAppManifest');
      assert.deepEqual([manifest.endsWith('/manifest.webmanifest'), errors], [true, []], url);
    }
    assert.deepEqual(await page.errors(), [], url);

    const own = (request) =>
      request.startsWith(`${server.origin}/`) ||
      request.startsWith(`file://${siteDir}/`) ||
      request.startsWith('blob:');
    if (url.startsWith('file:') && !can('requestsFromDisk')) {
      t.diagnostic(unless('requestsFromDisk').skip);
    } else {
      const requests = await page.requests();
      assert.ok(requests.length > 0);
      assert.deepEqual(
        requests.filter((request) => !own(request)),
        [],
        url,
      );
    }
    await context.close();
  }
});

test('the manifest is linked over http, where it loads, and not from disk, where it cannot', async () => {
  for (const [url, linked] of [
    [`${server.origin}/`, ['manifest.webmanifest']],
    [fileUrl(), []],
  ]) {
    const context = await browser.newContext();
    const page = await openPage(context, url);
    const links = await page.$$eval('link[rel="manifest"]', (found) =>
      found.map((link) => link.getAttribute('href')),
    );
    assert.deepEqual(links, linked, url);
    await context.close();
  }
});

// The controls on show that a keyboard or a tap could reach, and where the
// focus goes from the start of the page.
// The language list's links are left: they work with no script.
function reachableControls(page) {
  return page.evaluate(() => {
    const shown = [
      ...document.querySelectorAll(
        ':is(a[href], button, input, select, textarea, [tabindex]):not(.languages a)',
      ),
    ].filter((e) => e.checkVisibility() && e.tabIndex >= 0);
    return shown.map((e) => e.id || e.tagName);
  });
}

// Engines that fail, each in a folder of its own on one server: engine.js
// missing, as a server with a file missing serves it, or with `tail` added to
// its end, which runs before the page asks for the engine.
const failing = [
  { what: 'engine.js missing', folder: 'missing', tail: null },
  {
    what: 'compiling refused',
    folder: 'refused',
    tail: () => {
      const refuse = () => Promise.reject(new WebAssembly.CompileError('refused'));
      Object.assign(WebAssembly, {
        instantiate: refuse,
        compile: refuse,
        instantiateStreaming: refuse,
        compileStreaming: refuse,
        Module: function Module() {
          throw new WebAssembly.CompileError('refused');
        },
      });
    },
  },
  // The engine works for the first name, then fails on the next. The
  // engine's script defines createEngine, which this wraps.
  /* global createEngine: writable */
  {
    what: 'the engine throwing',
    folder: 'throwing',
    typed: 'Simon',
    tail: () => {
      const made = createEngine;
      createEngine = () =>
        made().then((module) => ({
          entry() {
            const entry = module.entry();
            let calls = 0;
            return {
              ...entry,
              webUpdate: (...args) => {
                if (++calls > 1) throw new Error('the engine failed');
                return entry.webUpdate(...args);
              },
            };
          },
        }));
    },
  },
];
let failingServer;
let failingRoot;
before(async () => {
  failingRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-failing-'));
  for (const { folder, tail } of failing) {
    const dir = path.join(failingRoot, folder);
    fs.cpSync(siteDir, dir, { recursive: true });
    if (tail === null) fs.rmSync(path.join(dir, 'engine.js'));
    else fs.appendFileSync(path.join(dir, 'engine.js'), `;\n(${tail})();\n`);
  }
  failingServer = await serve(failingRoot);
});
after(async () => {
  await failingServer?.stop();
  fs.rmSync(failingRoot, { recursive: true, force: true });
});

for (const c of failing) {
  test(`${c.what}: said in an alert, and no control shows`, async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`${failingServer.origin}/${c.folder}/`);
    if (c.typed) {
      await waitForBoards(page);
      await type(page, c.typed);
    }
    await page.waitFor(() => document.getElementById('alert').textContent !== '');
    const alert = await page.evaluate(() => {
      const shown = document.getElementById('alert');
      return {
        role: shown.getAttribute('role'),
        text: shown.textContent,
        visible: shown.checkVisibility(),
      };
    });
    assert.deepEqual([alert.role, alert.visible], ['alert', true], c.what);
    assert.match(alert.text, /^The passwords cannot be worked out here/, c.what);
    for (const advice of [/Reload/, /another browser/, /console program/])
      assert.match(alert.text, advice, c.what);
    assert.deepEqual(await reachableControls(page), [], c.what);
    await page.press('Tab');
    assert.equal(
      await page.evaluate(
        () =>
          document.activeElement === document.body ||
          document.activeElement.closest('.languages') !== null,
      ),
      true,
      c.what,
    );
    await context.close();
  });
}

// Once the boards are up, an error that is not the engine's goes to the
// console alone, and the page goes on.
test('a later error from another handler is reported, not fatal', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  // Both are through once the page's own listeners would have seen them.
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        let seen = 0;
        const both = () => ++seen === 2 && setTimeout(resolve);
        window.addEventListener('error', both, { once: true });
        window.addEventListener('unhandledrejection', both, { once: true });
        setTimeout(() => {
          throw new Error('a later error');
        });
        Promise.reject(new Error('a later rejection'));
      }),
  );
  const errors = await until(async () => {
    const seen = await page.errors();
    return seen.some((e) => e.includes('a later error')) && seen;
  }, 'the error reported');
  assert.ok(
    errors.some((e) => e.includes('a later error')),
    errors.join('; '),
  );
  assert.equal(await page.evaluate(() => document.getElementById('alert').textContent), '');
  assert.ok(await page.evaluate(() => document.querySelector('main').checkVisibility()));
  await type(page, 'Simon');
  assert.equal(await page.evaluate(() => document.getElementById('as-read').textContent), 'Simon');
  await context.close();
});

// The page's pace on a slow phone comes from two things that can be seen
// on any machine: level 1's board is in its first paint, and a keystroke
// touches only the cells that change.
// The page's styles come with the page: with every other file held back, as
// on a slow network, the page is styled in the first frame that has it all:
// before the scripts in Firefox, which paints then; after them where the
// first paint waits for them (Chromium).
test('the page is styled before any other file has come', unless('beforeScripts'), async () => {
  const held = Object.fromEntries(
    fs
      .readdirSync(siteDir)
      .filter((name) => name !== 'index.html')
      .map((name) => [`/${name}`, 1500]),
  );
  const slow = await serve(undefined, { hold: held });
  const context = await browser.newContext({ width: 375, height: 667 });
  const page = await context.newPage();
  await page.beforeScripts(() => {
    const look = () => {
      if (document.querySelector('footer') === null) {
        requestAnimationFrame(look);
        return;
      }
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      window.harnessFirstLook = {
        header: style('header').display,
        levels: style('#level-links').display,
        scripts: typeof createEngine,
      };
    };
    requestAnimationFrame(look);
  });
  try {
    await page.goto(`${slow.origin}/`);
    await waitForBoards(page);
    assert.deepEqual(await page.evaluate(() => window.harnessFirstLook), {
      header: 'flex',
      levels: 'grid',
      scripts: can('renderBlocking') ? 'function' : 'undefined',
    });
  } finally {
    await context.close();
    await slow.stop();
  }
});

// Where the page paints before its scripts, a slow script is a page with
// no boards: it says that the passwords are coming, until the first board.
test(
  'while the scripts are slow to come, the page says the passwords are coming',
  can('renderBlocking')
    ? { skip: `${engine}: nothing is painted before the scripts` }
    : unless('beforeScripts'),
  async () => {
    const slow = await serve(undefined, { hold: { '/quillmap.js': 2500 } });
    const context = await browser.newContext({ width: 375, height: 667 });
    const page = await context.newPage();
    await page.beforeScripts(() =>
      setTimeout(() => {
        const coming = document.querySelector('.coming');
        window.harnessComing = coming?.checkVisibility({ visibilityProperty: true })
          ? coming.textContent
          : null;
      }, 1500),
    );
    try {
      await page.goto(`${slow.origin}/`);
      await waitForBoards(page);
      assert.equal(await page.evaluate(() => window.harnessComing), 'Working out the passwords…');
      assert.equal(await page.$eval('.coming', (coming) => coming.checkVisibility()), false);
    } finally {
      await context.close();
      await slow.stop();
    }
  },
);

test(
  'the first row of boards is drawn before the first paint',
  unless('renderBlocking'),
  async () => {
    const context = await browser.newContext({ width: 375, height: 667 });
    const page = await openPage(context, `${server.origin}/#name=Simon`);
    const [drawn, painted] = await page.waitFor(() => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      return (
        paint && [performance.getEntriesByName('first-boards-drawn')[0].startTime, paint.startTime]
      );
    });
    assert.ok(
      drawn <= painted,
      `the boards drawn at ${drawn} ms, the first paint at ${painted} ms`,
    );
    await context.close();
  },
);

test("a keystroke changes only the cells whose icon changes, and none past the name's end", async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  await type(page, 'Simonbe');
  const before = await page.$$eval('[data-level] [data-icon]', (cells) =>
    cells.map((c) => c.dataset.icon),
  );
  await page.evaluate(() => {
    window.touched = new Set();
    new MutationObserver((records) =>
      records.forEach((r) => window.touched.add(r.target.closest('[data-icon]') ?? r.target)),
    ).observe(document.getElementById('boards'), {
      subtree: true,
      attributes: true,
      childList: true,
      characterData: true,
    });
  });
  const touched = () =>
    page.evaluate(
      () =>
        new Promise((resolve) =>
          setTimeout(() => {
            const cells = [...document.querySelectorAll('[data-level] [data-icon]')];
            resolve([...window.touched].map((e) => cells.indexOf(e)).sort((a, b) => a - b));
            window.touched.clear();
          }),
        ),
    );
  await type(page, 'Simonbel');
  const after = await page.$$eval('[data-level] [data-icon]', (cells) =>
    cells.map((c) => c.dataset.icon),
  );
  const changed = after.map((icon, k) => (icon === before[k] ? -1 : k)).filter((k) => k >= 0);
  assert.ok(changed.length > 0);
  assert.deepEqual(await touched(), changed);
  await type(page, 'Simonbelmont');
  assert.deepEqual(await touched(), []);
  await context.close();
});

test('a keystroke is painted in the field first; the boards follow, once for all typed until then', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  const seen = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const input = document.getElementById('name');
        const title = document.getElementById('for-name');
        const updates = () => performance.getEntriesByName('update').length;
        const before = updates();
        const typed = performance.now();
        for (const text of ['S', 'Si', 'Sim']) {
          input.value = text;
          input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
        }
        const during = title.textContent;
        requestAnimationFrame(() => {
          const inFrame = title.textContent;
          const frameAfter = performance.now() - typed;
          const after = () =>
            updates() > before
              ? resolve({
                  during,
                  inFrame,
                  frameAfter,
                  after: title.textContent,
                  updates: updates() - before,
                })
              : setTimeout(after, 10);
          after();
        });
      }),
  );
  const { inFrame, frameAfter, ...rest } = seen;
  assert.deepEqual(rest, { during: 'the empty name', after: 'Sim', updates: 1 });
  // A frame that waits (a loaded machine) lets the update go first, after
  // 250 ms, as it must for a page out of sight.
  assert.ok(
    inFrame === 'the empty name' || frameAfter >= 250,
    `the boards were updated ${frameAfter} ms after, ` + 'before the frame',
  );
  await context.close();
});

const without = [
  {
    what: 'no WebAssembly',
    options: {},
    init: () => delete globalThis.WebAssembly,
    selector: '[role="alert"]',
    says: 'needs WebAssembly',
    needs: 'beforeScripts',
  },
  {
    what: 'no JavaScript',
    options: { javaScript: false },
    selector: '.alert',
    says: 'needs JavaScript',
    needs: 'noJavaScript',
  },
];
for (const c of without) {
  test(`with ${c.what}, the page says what it needs`, unless(c.needs), async () => {
    const context = await browser.newContext(c.options);
    const page = await context.newPage();
    if (c.init) await page.beforeScripts(c.init);
    await page.goto(`${server.origin}/`);
    await page.waitFor(
      ({ selector, says }) =>
        [...document.querySelectorAll(selector)].some(
          (e) => e.checkVisibility() && e.textContent.includes(says),
        ),
      c,
    );
    assert.deepEqual(await page.errors(), [], c.what);
    assert.deepEqual(await reachableControls(page), [], c.what);
    await context.close();
  });
}

// A language's page and manifest, and the files that every language shares
// (the root's other files), each gzipped on its own.
test('the page in each language, with all it loads, stays within 36 KiB, each file gzipped on its own', () => {
  const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  const own = ['index.html', 'manifest.webmanifest'];
  const shared = fs
    .readdirSync(siteDir)
    .filter((name) => !own.includes(name) && fs.statSync(path.join(siteDir, name)).isFile());
  const sharedSize = shared.reduce((sum, name) => sum + gzipped(path.join(siteDir, name)), 0);
  for (const folder of foldersIn(process.env.QUILLMAP_MESSAGES)) {
    const total = own.reduce(
      (sum, name) => sum + gzipped(path.join(siteDir, folder, name)),
      sharedSize,
    );
    assert.ok(total <= 36 * 1024, `/${folder} takes ${total} bytes gzipped`);
  }
});
