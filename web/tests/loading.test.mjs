// Clean loading: over http and from disk, first visit and again, no console
// error or warning, no failed request or error status, nothing asked of any
// other origin, the manifest only where it can load; without WebAssembly or
// JavaScript, or with an engine that does not load, compile or run, the page
// says what is wrong and offers no control; and all of it, the manifest, the
// worker and the icons included, fits in 64 KiB.
import { fileUrl, openPage, serve, siteDir, startBoth, stopBoth, type, waitForBoards } from './browser.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

test('it loads cleanly over http and from disk, and asks for nothing but its own files', async () => {
  for (const url of [`${server.origin}/`, fileUrl()]) {
    const context = await browser.newContext();
    const trouble = [];
    const requests = [];
    context.on('request', (request) => requests.push(request.url()));
    context.on('requestfailed', (request) => trouble.push(`failed: ${request.url()} ${request.failure()?.errorText}`));
    context.on('response', (response) => {
      if (response.status() >= 400)
        trouble.push(`${response.status()}: ${response.url()}`);
    });
    const watch = (page) => {
      page.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warning')
          trouble.push(`console ${message.type()}: ${message.text()}`);
      });
      page.on('pageerror', (error) => trouble.push(`page error: ${error.message}`));
    };
    context.on('page', watch);
    const page = await openPage(context, url);
    if (url.startsWith('http'))
      await page.evaluate(() => navigator.serviceWorker.ready);
    // Again, with the service worker's files where there is one.
    await page.reload();
    await waitForBoards(page);
    // The favicon and the manifest are asked for after the load.
    await page.waitForTimeout(300);
    assert.deepEqual(trouble, [], url);

    const own = (request) => request.startsWith(`${server.origin}/`) || request.startsWith(`file://${siteDir}/`) ||
                             request.startsWith('blob:');
    assert.ok(requests.length > 0);
    assert.deepEqual(requests.filter((request) => !own(request)), [], url);
    await context.close();
  }
});

test('the manifest is linked over http, where it loads, and not from disk, where it cannot', async () => {
  for (const [url, linked] of [[`${server.origin}/`, ['manifest.webmanifest']], [fileUrl(), []]]) {
    const context = await browser.newContext();
    const page = await openPage(context, url);
    const links = await page.evaluate(() =>
      [...document.querySelectorAll('link[rel="manifest"]')].map((link) => link.getAttribute('href')));
    assert.deepEqual(links, linked, url);
    await context.close();
  }
});

// The controls on show that a keyboard or a tap could reach, and where the
// focus goes from the start of the page.
function reachableControls(page) {
  return page.evaluate(() => {
    const shown = [...document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')]
      .filter((e) => e.checkVisibility() && e.tabIndex >= 0);
    return shown.map((e) => e.id || e.tagName);
  });
}

test('an engine that does not load, does not compile or throws is said in an alert, and no control shows', async (t) => {
  // The site without its engine, as a server with a file missing serves it.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-site-'));
  fs.cpSync(siteDir, dir, { recursive: true });
  fs.rmSync(path.join(dir, 'engine.js'));
  const broken = await serve(dir);
  t.after(async () => {
    await broken.stop();
    fs.rmSync(dir, { recursive: true });
  });
  const cases = [
    { what: 'engine.js missing', url: `${broken.origin}/` },
    { what: 'compiling refused', url: `${server.origin}/`, init: () => {
      const refuse = () => Promise.reject(new WebAssembly.CompileError('refused'));
      Object.assign(WebAssembly, { instantiate: refuse, compile: refuse, instantiateStreaming: refuse,
                                   compileStreaming: refuse });
    } },
    // The engine works for the first name, then fails on the next.
    { what: 'the engine throwing', url: `${server.origin}/`, typed: 'Simon', init: () => {
      let made;
      Object.defineProperty(globalThis, 'createEngine', { configurable: true, set: (value) => { made = value; },
        get: () => () => made().then((module) => ({ entry() {
          const entry = module.entry();
          let calls = 0;
          return { ...entry, webUpdate: (...args) => {
            if (++calls > 1)
              throw new Error('the engine failed');
            return entry.webUpdate(...args);
          } };
        } })) });
    } },
  ];
  for (const c of cases) {
    const context = await browser.newContext();
    if (c.init)
      await context.addInitScript(c.init);
    const page = await context.newPage();
    await page.goto(c.url);
    if (c.typed) {
      await waitForBoards(page);
      await type(page, c.typed);
    }
    await page.waitForFunction(() => document.getElementById('alert').textContent !== '');
    const alert = await page.evaluate(() => {
      const shown = document.getElementById('alert');
      return { role: shown.getAttribute('role'), text: shown.textContent, visible: shown.checkVisibility() };
    });
    assert.deepEqual([alert.role, alert.visible], ['alert', true], c.what);
    assert.match(alert.text, /^The passwords cannot be worked out here/, c.what);
    for (const advice of [/Reload/, /another browser/, /console program/])
      assert.match(alert.text, advice, c.what);
    assert.deepEqual(await reachableControls(page), [], c.what);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true, c.what);
    await context.close();
  }
});

test('without WebAssembly, or without JavaScript, the page says what it needs', async () => {
  const cases = [
    { what: 'no WebAssembly', options: {}, init: () => delete globalThis.WebAssembly,
      selector: '[role="alert"]', says: /needs WebAssembly/ },
    { what: 'no JavaScript', options: { javaScriptEnabled: false }, selector: '.alert',
      says: /needs JavaScript/ },
  ];
  for (const c of cases) {
    const context = await browser.newContext(c.options);
    if (c.init)
      await context.addInitScript(c.init);
    const page = await context.newPage();
    const errors = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(`${server.origin}/`);
    const shown = page.locator(c.selector).filter({ hasText: c.says });
    await shown.waitFor({ state: 'visible' });
    assert.deepEqual(errors, [], c.what);
    assert.deepEqual(await reachableControls(page), [], c.what);
    await context.close();
  }
});

test('the whole site stays within 64 KiB', () => {
  const sizes = fs.readdirSync(siteDir).map((name) => fs.statSync(path.join(siteDir, name)).size);
  const total = sizes.reduce((sum, size) => sum + size, 0);
  assert.ok(total <= 64 * 1024, `the site takes ${total} bytes`);
});
