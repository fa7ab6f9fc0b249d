// The web page in headless Chromium, served from 127.0.0.1 and opened from
// disk: what it shows and offers for typed names, against the console
// program's own reports, and its width, accessibility and requests.
import { launch, openPage, serve, siteDir } from './browser.mjs';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const native = process.env.QUILLMAP_NATIVE;
const reference = process.env.QUILLMAP_REFERENCE;
const shots = process.env.QUILLMAP_SHOTS ?? '.';

// The report the console program writes for `text` on its standard input.
function nativeReport(text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-web-'));
  try {
    execFileSync(native, { cwd: dir, input: Buffer.from(text, 'utf8'), stdio: ['pipe', 'ignore', 'inherit'] });
    return fs.readFileSync(path.join(dir, 'quillmap_output.txt'));
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
}

// The 15 grids of a report, 16 icon letters each ('' for a blank).
function gridsOf(report) {
  const grids = [];
  for (const block of report.toString('latin1').split('\nLevel ').slice(1)) {
    const cells = [...block.matchAll(/\[(.)\]/g)].map((m) => (m[1] === ' ' ? '' : m[1]));
    grids.push(cells.slice(0, 16));
  }
  return grids;
}

async function type(page, text) {
  await page.fill('input#name', text);
}

async function shownGrids(page) {
  return page.$$eval('[data-level]', (boards) =>
    boards.map((b) => [b.dataset.level, [...b.querySelectorAll('[data-icon]')].map((c) => c.dataset.icon)]));
}

// The bytes of the file that the download link gives, as a player gets it.
async function downloaded(page) {
  const link = page.locator('a[download="quillmap_output.txt"]');
  assert.match(await link.getAttribute('href'), /^blob:/);
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  assert.equal(download.suggestedFilename(), 'quillmap_output.txt');
  return fs.readFileSync(await download.path());
}

// What the page must show and offer for the text now typed.
async function expectMatchesConsole(page, label) {
  const typed = await page.inputValue('input#name');
  const expected = nativeReport(typed);
  const grids = await shownGrids(page);
  assert.deepEqual(grids.map(([level]) => level), [...Array(15)].map((_, i) => String(i + 1)), label);
  assert.deepEqual(grids.map(([, cells]) => cells), gridsOf(expected), `${label}: grids`);
  assert.ok((await downloaded(page)).equals(expected), `${label}: download bytes`);
}

let browser;
let server;
const requests = [];

before(async () => {
  browser = await launch();
  server = await serve();
});
after(async () => {
  await browser?.close();
  server?.close();
});

async function newContext(options = {}) {
  const context = await browser.newContext(options);
  context.on('request', (request) => requests.push(request.url()));
  return context;
}

describe('served from 127.0.0.1', () => {
  let context;
  let page;
  before(async () => {
    context = await newContext();
    page = await openPage(context, `${server.origin}/`);
  });
  after(() => context.close());

  test('matches the reference report for Quill', async () => {
    await type(page, 'Quill');
    const expected = fs.readFileSync(reference);
    assert.ok((await downloaded(page)).equals(expected));
    assert.deepEqual((await shownGrids(page)).map(([, cells]) => cells), gridsOf(expected));
  });

  const cases = [
    { what: 'a short name', text: 'bob', read: 'bob' },
    { what: 'longer than 8 bytes', text: 'Simonbelmont', read: 'Simonbel' },
    { what: 'exactly 8 letters', text: 'Belmonts', read: 'Belmonts' },
    { what: 'leading blanks', text: '   Simon', read: 'Simon' },
    { what: 'two words', text: 'Simon Belmont', read: 'Simon' },
    { what: 'the empty field', text: '', read: '(empty)' },
    { what: 'only blanks', text: '     ', read: '(empty)' },
    { what: 'digits and punctuation', text: 'r2-d2.0', read: 'r2-d2.0' },
    { what: '2-byte letters cut in a letter', text: 'aÉÉÉÉ', read: 'aÉÉÉ\uFFFD' },
    { what: '3-byte letters cut in a letter', text: '日本語です', read: '日本\uFFFD' },
  ];
  for (const c of cases) {
    test(`${c.what}: ${JSON.stringify(c.text)}`, async () => {
      await type(page, c.text);
      assert.equal(await page.textContent('#as-read'), c.read);
      await expectMatchesConsole(page, c.what);
    });
  }

  test('the name is shown as text, never as HTML', async () => {
    await type(page, '<b>x</b>');
    assert.equal(await page.textContent('#as-read'), '<b>x</b>');
    assert.equal(await page.$$eval('#as-read *', (found) => found.length), 0);
  });

  test('every cell has its text alternative', async () => {
    await type(page, 'Quill');
    const seen = await page.$$eval('[data-icon] svg', (svgs) =>
      svgs.map((s) => [s.parentElement.dataset.icon, s.getAttribute('role'), s.getAttribute('aria-label')]));
    const names = { A: 'Axe', W: 'Holy Water', H: 'Heart', '': 'blank' };
    assert.equal(seen.length, 15 * 16);
    for (const [icon, role, label] of seen)
      assert.deepEqual([role, label], ['img', names[icon]]);
    assert.deepEqual(new Set(seen.map(([icon]) => icon)), new Set(['A', 'W', 'H', '']));
  });

  test('a 10,000-character paste does not hang', async () => {
    for (const text of ['Belmont'.repeat(1429), ' '.repeat(9995) + 'Quill']) {
      const started = Date.now();
      await type(page, text);
      assert.ok(Date.now() - started < 5000, 'took over 5 s');
      await expectMatchesConsole(page, `${text.length} characters`);
    }
    assert.equal(await page.textContent('#as-read'), 'Quill');
  });
});

test('opened from disk, it works the same', async () => {
  const context = await newContext();
  const page = await openPage(context, `file://${path.join(siteDir, 'index.html')}`);
  await type(page, 'Quill');
  assert.ok((await downloaded(page)).equals(fs.readFileSync(reference)));
  await type(page, 'Simonbelmont');
  await expectMatchesConsole(page, 'from disk');
  await context.close();
});

test('at phone width there is no sideways scrolling', async () => {
  const context = await newContext({ viewport: { width: 375, height: 812 }, deviceScaleFactor: 2 });
  const page = await openPage(context, `${server.origin}/`);
  await type(page, 'Simonbelmont');
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
            'the page is wider than the screen');
  await page.screenshot({ path: path.join(shots, 'page-phone.png'), fullPage: true });
  await context.close();
});

test('axe-core finds no violations', async () => {
  // axe is injected as an inline script, which the page's policy forbids.
  const context = await newContext({ viewport: { width: 1280, height: 900 }, bypassCSP: true });
  const page = await openPage(context, `${server.origin}/`);
  await type(page, 'Simonbelmont');
  await page.screenshot({ path: path.join(shots, 'page-desktop.png'), fullPage: true });
  const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
  await page.addScriptTag({ path: axe });
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
  assert.deepEqual(violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), []);
  await context.close();
});

test('the page asks for nothing but its own files', () => {
  assert.ok(requests.length > 0);
  const own = (url) => url.startsWith(`${server.origin}/`) || url.startsWith(`file://${siteDir}/`) ||
                       url.startsWith('blob:') || url.startsWith('data:');
  assert.deepEqual(requests.filter((url) => !own(url)), []);
});
