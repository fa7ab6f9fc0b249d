// The page's address and memory: "#name=TEXT&level=N" opens the page with
// that text typed and that level in view; the address follows the typing;
// the bare address brings back the name last typed on this device.
import { fileUrl, openPage, shownGrids, startBoth, stopBoth, type, valueOf, waitForBoards } from './browser.mjs';
import { gridsOf, nativeReport } from './reports.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

// Within a pixel: WebKit scrolls by whole pixels, to a board placed at a
// fraction of one.
async function inView(page, level) {
  return page.$eval(`[data-level="${level}"]`, (board) => {
    const box = board.getBoundingClientRect();
    return box.top > -1 && box.bottom < window.innerHeight + 1;
  });
}

test('#name=... opens with the name typed and its grids; &level=N brings that board into view', async () => {
  const context = await browser.newContext({ width: 375, height: 700 });
  for (const [hash, text, level] of [['#name=Simon', 'Simon', null], ['#name=Simon&level=7', 'Simon', 7],
                                     ['#level=12&name=Trevor%20Belmont', 'Trevor Belmont', 12]]) {
    const page = await openPage(context, `${server.origin}/${hash}`);
    assert.equal(await valueOf(page, 'input#name'), text, hash);
    assert.deepEqual((await shownGrids(page)).map(([, cells]) => cells), gridsOf(nativeReport(text)), hash);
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
  assert.equal(await page.evaluate(() => document.activeElement.closest('[data-level]')?.dataset.level), '14');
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
