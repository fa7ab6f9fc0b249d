// The download link: whatever way a player reaches it right after typing,
// the file behind it is the report for the name now typed.
import { openPage, startBoth, stopBoth, textOf, type } from './browser.mjs';
import { downloaded, nativeReport } from './reports.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

// Holds back the page's timers by a minute: the link can only be current if
// the way to it made it so.
const holdTimers = (page) =>
  page.evaluate(() => {
    const later = window.setTimeout;
    window.setTimeout = (f, ms, ...args) => later(f, ms + 60000, ...args);
  });

const linkHref = (page) => page.$eval('a#download', (a) => a.href);

// The link's middle, in viewport pixels, once it is in view.
const linkAt = (page) =>
  page.$eval('a#download', (a) => {
    a.scrollIntoView({ block: 'center' });
    const box = a.getBoundingClientRect();
    return [box.x + box.width / 2, box.y + box.height / 2];
  });

const ways = [
  { what: 'a middle click', act: async (page) => page.mouse(...(await linkAt(page)), 'middle') },
  {
    what: 'a right click, whose menu saves or copies the link',
    act: async (page) => page.mouse(...(await linkAt(page)), 'right'),
  },
  {
    what: 'a long press on a touch screen',
    act: async (page) => page.touch(...(await linkAt(page)), 800),
  },
  { what: "the keyboard's focus", act: (page) => page.$eval('a#download', (a) => a.focus()) },
];
for (const way of ways) {
  test(`right after typing, ${way.what} finds the link current`, async () => {
    const context = await browser.newContext();
    const page = await openPage(context, `${server.origin}/#name=Simon`);
    const before = await linkHref(page);
    await holdTimers(page);
    await type(page, 'Belmont');
    await way.act(page);
    const reached = await linkHref(page);
    assert.notEqual(reached, before, "the link still gives the previous name's file");
    // Whatever the act opened (a tab, a menu, a download) is let be, once
    // the page has painted what it did.
    await page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
    );
    await page.press('Escape');
    assert.ok((await downloaded(page)).equals(nativeReport('Belmont')));
    assert.equal(await linkHref(page), reached, 'the link changed again when followed');
    await context.close();
  });
}

test('a click right after typing saves the report for the name now typed', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  await holdTimers(page);
  for (const name of ['Simon', 'Trevor', 'Sypha']) {
    await type(page, name);
    assert.ok((await downloaded(page)).equals(nativeReport(name)), name);
  }
  await context.close();
});

test('the report is saved under the name as shown, made safe for a file name, which the link names', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  const cases = [
    { typed: 'Simon', file: 'quillmap-Simon.txt' },
    { typed: '', file: 'quillmap-empty.txt' },
    { typed: '   ', file: 'quillmap-empty.txt' },
    { typed: 'Simonbelmont', file: 'quillmap-Simonbel.txt' },
    { typed: 'Zoë', file: 'quillmap-Zoë.txt' },
    { typed: '../a\\b:c', file: 'quillmap-___a_b_c.txt' },
    { typed: '<*?|">', file: 'quillmap-______.txt' },
    { typed: 'a.b-c_d', file: 'quillmap-a_b_c_d.txt' },
  ];
  for (const { typed, file } of cases) {
    await type(page, typed);
    const { name, bytes } = await page.download(() => page.click('a#download'));
    assert.equal(name, file, JSON.stringify(typed));
    assert.equal(await textOf(page, 'a#download'), `Download ${file}`, JSON.stringify(typed));
    assert.ok(bytes.equals(nativeReport(typed)), JSON.stringify(typed));
  }
  await context.close();
});
