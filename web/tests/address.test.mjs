// The page's address and memory: "#name=TEXT&level=N" opens the page with
// that text typed and that level in view; the address follows the typing;
// level links carry the name and make history entries that Back walks; the
// bare address brings back the name last typed on this device.
import {
  fileUrl,
  openPage,
  serve,
  shownGrids,
  startBoth,
  stopBoth,
  type,
  unless,
  valueOf,
  waitForBoards,
} from './browser.mjs';
import { gridsOf, nativeReport } from './reports.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

// Whether level's board comes into the viewport, within a pixel (WebKit
// scrolls by whole pixels, to a board placed at a fraction of one). The page
// scrolls on hashchange, a task after the address has changed: this waits.
function inView(page, level) {
  return page
    .waitFor((n) => {
      const box = document.querySelector(`[data-level="${n}"]`).getBoundingClientRect();
      return box.top > -1 && box.bottom < window.innerHeight + 1;
    }, level)
    .then(
      () => true,
      () => false,
    );
}

test('#name=... opens with the name typed and its grids; &level=N brings that board into view', async () => {
  const context = await browser.newContext({ width: 375, height: 700 });
  for (const [hash, text, level] of [
    ['#name=Simon', 'Simon', null],
    ['#name=Simon&level=7', 'Simon', 7],
    ['#level=12&name=Trevor%20Belmont', 'Trevor Belmont', 12],
  ]) {
    const page = await openPage(context, `${server.origin}/${hash}`);
    assert.equal(await valueOf(page, 'input#name'), text, hash);
    assert.deepEqual(
      (await shownGrids(page)).map(([, cells]) => cells),
      gridsOf(nativeReport(text)),
      hash,
    );
    if (level !== null)
      assert.ok(await inView(page, level), `${hash}: level ${level} is not in view`);
    await page.close();
  }
  await context.close();
});

test('the address follows the typing, any text encoded, and opens it again', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  for (const text of ['Simon', 'a&b#c d=e', 'Ärger 日本語', '%41+%zz', ' ', '']) {
    await type(page, text);
    const expected = text === '' ? '' : `#name=${encodeURIComponent(text)}`;
    await page.waitFor((hash) => location.hash === hash, expected);
    const again = await openPage(context, await page.url());
    assert.equal(await valueOf(again, 'input#name'), text, JSON.stringify(text));
    await again.close();
  }
  await context.close();
});

test('a level link brings its board into view and keeps the name', async () => {
  const context = await browser.newContext({ width: 1280, height: 700 });
  const page = await openPage(context, `${server.origin}/#name=Simon`);
  await page.click('#level-links a[href$="level=14"]');
  await page.waitFor(() => location.hash === '#name=Simon&level=14');
  assert.ok(await inView(page, 14));
  assert.equal(
    await page.evaluate(() => document.activeElement.closest('[data-level]')?.dataset.level),
    '14',
  );
  assert.equal(await valueOf(page, 'input#name'), 'Simon');
  await context.close();
});

test('the bare address brings back the name last typed; an emptied field is forgotten', async () => {
  for (const url of [`${server.origin}/`, fileUrl()]) {
    const context = await browser.newContext();
    const page = await openPage(context, url);
    await type(page, 'Simon Belmont');
    await page.waitFor(() => location.hash !== '');
    const back = await openPage(context, url);
    assert.equal(await valueOf(back, 'input#name'), 'Simon Belmont', url);
    assert.equal(await back.title(), 'Simon · quillmap: Quillmarsh level passwords');
    await type(back, '');
    await back.waitFor(() => location.hash === '');
    await back.reload();
    await waitForBoards(back);
    assert.equal(await valueOf(back, 'input#name'), '', url);
    await context.close();
  }
});

const hrefs = (page) =>
  page.$$eval('#level-links a', (links) => links.map((link) => link.getAttribute('href')));
const typed = (page) => valueOf(page, 'input#name');

test("every level link carries the name, and opens that name's grids on another device", async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  for (const text of ['Simon', 'a&b #c', '']) {
    await type(page, text);
    const expected = Array.from(
      { length: 15 },
      (_, i) => `#name=${encodeURIComponent(text)}&level=${i + 1}`,
    );
    assert.deepEqual(await hrefs(page), expected, JSON.stringify(text));
  }
  await type(page, 'Simon');
  const shared = await page.evaluate(
    () => document.querySelector('#level-links a[href$="level=9"]').href,
  );
  // Another device remembers another name; the shared address wins, and so
  // does the empty name's.
  const other = await browser.newContext();
  const there = await openPage(other, `${server.origin}/`);
  await type(there, 'Trevor');
  await there.waitFor(() => location.hash === '#name=Trevor');
  for (const [url, text] of [
    [shared, 'Simon'],
    [`${server.origin}/#name=&level=4`, ''],
  ]) {
    const opened = await openPage(other, url);
    assert.equal(await typed(opened), text, url);
    assert.deepEqual(
      (await shownGrids(opened)).map(([, cells]) => cells),
      gridsOf(nativeReport(text)),
      url,
    );
    await opened.waitFor(() => performance.getEntriesByName('state-kept').length > 0);
    await opened.close();
  }
  // A name that a link put in the field is not one typed there: the page
  // opened bare brings back the one typed.
  const again = await openPage(other, `${server.origin}/`);
  assert.equal(await typed(again), 'Trevor');
  await again.close();
  await context.close();
  await other.close();
});

test('level links add history entries that Back walks, down to the name alone at the top; typing replaces', async () => {
  const context = await browser.newContext({ width: 375, height: 667 });
  const page = await openPage(context, `${server.origin}/#name=Simon`);
  const entries = () => page.evaluate(() => history.length);
  const at = (hash) => page.waitFor((wanted) => location.hash === wanted, hash);
  const start = await entries();
  for (const level of [3, 14]) {
    await page.click(`#level-links a[href$="level=${level}"]`);
    await at(`#name=Simon&level=${level}`);
    assert.ok(await inView(page, level), `level ${level}`);
  }
  assert.equal(await entries(), start + 2);

  await page.evaluate(() => history.back());
  await at('#name=Simon&level=3');
  assert.ok(await inView(page, 3), 'back at level 3');
  const kept = await page.evaluate(() => performance.getEntriesByName('state-kept').length);
  await page.evaluate(() => history.back());
  await at('#name=Simon');
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  // The page writes its address once it has followed the change: it stays
  // as it is.
  await page.waitFor((n) => performance.getEntriesByName('state-kept').length > n, kept);
  assert.equal(await page.evaluate(() => location.hash), '#name=Simon');

  // Forward to level 3, then a new name: the level goes from the address,
  // in the same entry.
  await page.evaluate(() => history.forward());
  await at('#name=Simon&level=3');
  await type(page, 'Trevor');
  await at('#name=Trevor');
  assert.equal(await entries(), start + 2);
  await page.evaluate(() => history.back());
  await at('#name=Simon');
  assert.equal(await typed(page), 'Simon');
  await context.close();
});

// Where the focus is: a board's level, the field's id, or the element's tag.
const focused = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    return e.closest('[data-level]')
      ? `level ${e.closest('[data-level]').dataset.level}`
      : e.id || e.tagName;
  });

test('Back closes the large view, then walks the levels; the view and the focus follow the address', async () => {
  const context = await browser.newContext({ width: 1280, height: 700 });
  const page = await openPage(context, `${server.origin}/#name=Simon`);
  const at = (hash) => page.waitFor((wanted) => location.hash === wanted, hash);
  // The address changes before the page follows it, on its hashchange a
  // task later: each step waits for a listener of the harness's own, which
  // comes after the page's.
  for (const level of [3, 9]) {
    await page.evaluate(() => {
      window.harnessFollowed = false;
      window.addEventListener(
        'hashchange',
        () => {
          window.harnessFollowed = true;
        },
        { once: true },
      );
    });
    await page.click(`#level-links a[href$="level=${level}"]`);
    await at(`#name=Simon&level=${level}`);
    await page.waitFor(() => window.harnessFollowed);
    assert.ok(await inView(page, level), `level ${level}`);
  }
  await page.click('[data-level="9"] button');
  assert.ok(await page.$eval('dialog#large', (d) => d.open));

  // The view is an entry of its own: Back closes it, the focus back on its
  // board, and Back again goes to the level before.
  await page.evaluate(() => history.back());
  await page.waitFor(() => !document.getElementById('large').open);
  assert.equal(await page.evaluate(() => location.hash), '#name=Simon&level=9');
  await page.waitFor(() => document.activeElement.closest('[data-level]')?.dataset.level === '9');
  await page.evaluate(() => history.back());
  await at('#name=Simon&level=3');
  assert.ok(await inView(page, 3));
  await page.waitFor(() => document.activeElement.closest('[data-level]')?.dataset.level === '3');
  // Escape now has nothing to close, and the focus stays where it is.
  await page.press('Escape');
  assert.equal(await focused(page), 'level 3');

  await page.evaluate(() => history.back());
  await at('#name=Simon');
  await page.waitFor(() => document.activeElement.id === 'name');
  assert.equal(await page.evaluate(() => window.scrollY), 0);

  await page.evaluate(() => history.forward());
  await at('#name=Simon&level=3');
  assert.ok(await inView(page, 3));
  await page.waitFor(() => document.activeElement.closest('[data-level]')?.dataset.level === '3');
  await context.close();
});

test('a level outside 1 to 15 is dropped from the address; level 0 or none is the top, the field focused', async () => {
  const context = await browser.newContext({ width: 1280, height: 700 });
  // Opened with such a level: the address loses it, the page stays at its top.
  for (const level of ['99', '16', '0']) {
    const page = await openPage(context, `${server.origin}/#name=Simon&level=${level}`);
    await page.waitFor(() => location.hash === '#name=Simon');
    assert.equal(await page.evaluate(() => window.scrollY), 0, level);
    await page.close();
  }
  // Changed to one, from a level far down the page.
  const page = await openPage(context, `${server.origin}/#name=Simon&level=14`);
  for (const hash of ['#name=Simon&level=0', '#name=Simon&level=99', '#name=Simon']) {
    await page.evaluate(() => {
      location.hash = '#name=Simon&level=14';
    });
    await page.waitFor(() => window.scrollY > 0);
    await page.evaluate((next) => {
      location.hash = next;
    }, hash);
    await page.waitFor(() => location.hash === '#name=Simon' && window.scrollY === 0);
    await page.waitFor(() => document.activeElement.id === 'name');
  }
  await context.close();
});

// Types "Bob" as a paste does, in the pages that `page` opens from now on,
// once the field is there and before the page's deferred scripts run (the
// document is then "interactive"); window.harnessTypedEarly says whether
// the scripts had run by then.
function typeBeforeScripts(page) {
  return page.beforeScripts(() =>
    document.addEventListener('readystatechange', () => {
      if (document.readyState !== 'interactive') return;
      window.harnessTypedEarly = performance.getEntriesByName('first-boards-drawn').length === 0;
      const input = document.getElementById('name');
      input.value = 'Bob';
      input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
    }),
  );
}

// The scripts held back two seconds, as on a slow first visit, while the
// field already shows (in Firefox; Chromium paints nothing before them).
test(
  'a name typed before the scripts have run is kept, and drives the boards',
  unless('beforeScripts'),
  async () => {
    const late = await serve(undefined, { hold: { '/quillmap.js': 2000 } });
    const context = await browser.newContext();
    // A name remembered, and one in the address: the one typed wins over both.
    const page = await openPage(context, `${late.origin}/`);
    await type(page, 'Trevor');
    await page.waitFor(() => location.hash === '#name=Trevor');
    await typeBeforeScripts(page);
    for (const url of [
      `${late.origin}/index.html?again`,
      `${late.origin}/index.html?shared#name=Sypha&level=4`,
    ]) {
      await page.goto(url);
      await waitForBoards(page);
      assert.equal(await page.evaluate(() => window.harnessTypedEarly), true, url);
      assert.equal(await valueOf(page, 'input#name'), 'Bob', url);
      assert.deepEqual(
        (await shownGrids(page)).map(([, cells]) => cells),
        gridsOf(nativeReport('Bob')),
        url,
      );
      await page.waitFor(() => location.hash === '#name=Bob');
    }
    await context.close();
    await late.stop();
  },
);

// The level reached: the last one opened for a name, by its link or its
// large view. The page opened again for that name opens there, the level
// marked as the current step on its link and its board.
test('the page opens where the name last was, its level marked as the current step', async () => {
  const context = await browser.newContext({ width: 375, height: 700 });
  const page = await openPage(context, `${server.origin}/`);
  await type(page, 'Simon');
  await page.click('#level-links a[href$="level=9"]');
  await page.waitFor(() => location.hash === '#name=Simon&level=9');
  await page.click('[data-level="12"] button');
  await page.press('Escape');
  const marked = (at) =>
    at.$$eval('main [aria-current]', (found) =>
      found.map(
        (e) =>
          `${e.closest('[data-level]') ? 'board' : 'link'} ${e.textContent} ${e.getAttribute('aria-current')}`,
      ),
    );
  for (const url of [`${server.origin}/`, `${server.origin}/#name=Simon`]) {
    const again = await openPage(context, url);
    assert.equal(await valueOf(again, 'input#name'), 'Simon', url);
    assert.deepEqual(await marked(again), ['link Level 12 step', 'board Level 12 step'], url);
    await again.waitFor(() => location.hash === '#name=Simon&level=12');
    assert.ok(await inView(again, 12), url);
    // Another name has a level of its own, or none; a text that the game
    // reads as the same name has the same.
    await type(again, 'Trevor');
    assert.deepEqual(await marked(again), [], url);
    for (const text of ['Simon', 'SIMON', '  simon', 'Simon Belmont']) {
      await type(again, text);
      assert.deepEqual(
        await marked(again),
        ['link Level 12 step', 'board Level 12 step'],
        `${url} ${text}`,
      );
    }
    await again.close();
  }
  await context.close();
});
