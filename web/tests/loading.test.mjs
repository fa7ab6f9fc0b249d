// Clean loading: over http and from disk, first visit and again, no console
// error or warning, no failed request or error status, nothing asked of any
// other origin; without WebAssembly or JavaScript the page says what it needs;
// and all of it, the manifest, the worker and the icons included, fits in
// 64 KiB.
import { can, fileUrl, openPage, siteDir, startBoth, stopBoth, unless, waitForBoards } from './browser.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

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
    // The favicon and the manifest are asked for after the load.
    await sleep(300);
    assert.deepEqual(await page.errors(), [], url);

    const own = (request) => request.startsWith(`${server.origin}/`) || request.startsWith(`file://${siteDir}/`) ||
                             request.startsWith('blob:');
    if (url.startsWith('file:') && !can('requestsFromDisk')) {
      t.diagnostic(unless('requestsFromDisk').skip);
    } else {
      const requests = await page.requests();
      assert.ok(requests.length > 0);
      assert.deepEqual(requests.filter((request) => !own(request)), [], url);
    }
    await context.close();
  }
});

const without = [
  { what: 'no WebAssembly', options: {}, init: () => delete globalThis.WebAssembly,
    selector: '[role="alert"]', says: 'needs WebAssembly', needs: 'beforeScripts' },
  { what: 'no JavaScript', options: { javaScript: false }, selector: '.alert', says: 'needs JavaScript',
    needs: 'noJavaScript' },
];
for (const c of without) {
  test(`with ${c.what}, the page says what it needs`, unless(c.needs), async () => {
    const context = await browser.newContext(c.options);
    const page = await context.newPage();
    if (c.init)
      await page.beforeScripts(c.init);
    await page.goto(`${server.origin}/`);
    await page.waitFor(({ selector, says }) => [...document.querySelectorAll(selector)].some(
      (e) => e.checkVisibility() && e.textContent.includes(says)), c);
    assert.deepEqual(await page.errors(), [], c.what);
    await context.close();
  });
}

test('the whole site stays within 64 KiB', () => {
  const sizes = fs.readdirSync(siteDir).map((name) => fs.statSync(path.join(siteDir, name)).size);
  const total = sizes.reduce((sum, size) => sum + size, 0);
  assert.ok(total <= 64 * 1024, `the site takes ${total} bytes`);
});
