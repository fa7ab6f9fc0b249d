// The web page, served from 127.0.0.1 and opened from disk: what it shows
// and offers for typed names, against the console program's own reports and
// the reference reports; the engine's tables on the page; its text
// alternatives, rows and accessibility.
import {
  attributeOf,
  axeViolations,
  can,
  fileUrl,
  openPage,
  shownGrids,
  startBoth,
  stopBoth,
  textOf,
  type,
  unless,
  valueOf,
} from './browser.mjs';
import { downloaded, gridsOf, legendOf, nativeReport, referenceReport } from './reports.mjs';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

const levels = [...Array(15)].map((_, i) => String(i + 1));

// What the page must show and offer for the text now typed.
async function expectMatchesConsole(page, label) {
  const typed = await valueOf(page, 'input#name');
  const expected = nativeReport(typed);
  const grids = await shownGrids(page);
  assert.deepEqual(
    grids.map(([level]) => level),
    levels,
    label,
  );
  assert.deepEqual(
    grids.map(([, cells]) => cells),
    gridsOf(expected),
    `${label}: grids`,
  );
  const saved = await downloaded(page);
  assert.ok(
    saved.equals(expected),
    `${label}: download bytes, ${saved.length} of ${expected.length}`,
  );
}

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

describe('served from 127.0.0.1', () => {
  let context;
  let page;
  before(async () => {
    context = await browser.newContext();
    page = await openPage(context, `${server.origin}/`);
  });
  after(() => context.close());

  const references = [
    { text: 'Quill', reference: 'quill' },
    { text: 'Belmontsxy', reference: 'belmonts' },
    { text: 'a19Z', reference: 'digits' },
    { text: '', reference: 'empty' },
  ];
  test('matches the reference reports', async () => {
    for (const { text, reference } of references) {
      await type(page, text);
      const expected = referenceReport(reference);
      assert.ok((await downloaded(page)).equals(expected), reference);
      assert.deepEqual(
        (await shownGrids(page)).map(([, cells]) => cells),
        gridsOf(expected),
        reference,
      );
    }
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
    { what: '2-byte letters cut in a letter', text: 'aÉÉÉÉ', read: 'aÉÉÉ' },
    { what: '3-byte letters cut in a letter', text: '日本語です', read: '日本' },
  ];
  for (const c of cases) {
    test(`${c.what}: ${JSON.stringify(c.text)}`, async () => {
      await type(page, c.text);
      assert.equal(await textOf(page, '#as-read'), c.read);
      await expectMatchesConsole(page, c.what);
    });
  }

  // What the page says of the characters that give no code, and how it
  // shows a name whose last character the name's end cuts in two.
  const uncounted = [
    { text: 'Simon', read: 'Simon', note: '' },
    { text: 'Zoë', read: 'Zoë', note: '“ë” counts for nothing.' },
    { text: '  Zoë Belmont', read: 'Zoë', note: '“ë” counts for nothing.' },
    { text: 'r2-d2.0', read: 'r2-d2.0', note: '“-”, “.”, and “0” count for nothing.' },
    { text: 'ëZë', read: 'ëZë', note: '“ë” counts for nothing.' },
    {
      text: '日本語です',
      read: '日本',
      note: '“日” and “本” count for nothing. “語” does not fit whole and counts for nothing.',
    },
    { text: 'Simonbe語', read: 'Simonbe', note: '“語” does not fit whole and counts for nothing.' },
    { text: 'abcdefgé', read: 'abcdefg', note: '“é” does not fit whole and counts for nothing.' },
    { text: 'abcdefé', read: 'abcdefé', note: '“é” counts for nothing.' },
    {
      text: 'Zoëx😀',
      read: 'Zoëx',
      note: '“ë” counts for nothing. “😀” does not fit whole and counts for nothing.',
    },
    // A combining mark on a dotted circle, an invisible character by its
    // code, and each character in quotes in a <bdi> of its own inside them.
    {
      text: 'a\u0301',
      read: 'a\u0301',
      note: '“\u25CC\u0301” counts for nothing.',
      isolated: ['\u25CC\u0301'],
    },
    { text: 'Zo\u200De', read: 'Zo\u200De', note: 'U+200D counts for nothing.', isolated: [] },
    {
      text: 'ab\u200Fc-',
      read: 'ab\u200Fc-',
      note: 'U+200F and “-” count for nothing.',
      isolated: ['-'],
    },
    {
      text: 'שלום',
      read: 'שלום',
      note: '“ש”, “ל”, “ו”, and “ם” count for nothing.',
      isolated: ['ש', 'ל', 'ו', 'ם'],
    },
    {
      text: 'abcdefg\u0301',
      read: 'abcdefg',
      note: '“\u25CC\u0301” does not fit whole and counts for nothing.',
      isolated: ['\u25CC\u0301'],
    },
  ];
  for (const c of uncounted) {
    test(`what counts for nothing: ${JSON.stringify(c.text)}`, async () => {
      await type(page, c.text);
      const shown = () =>
        page.evaluate(() =>
          ['#as-read', '#uncounted', '#for-name', '#large-name']
            .map((selector) => document.querySelector(selector).textContent)
            .concat(document.title),
        );
      await page.click('[data-level="1"] button');
      assert.deepEqual(await shown(), [
        c.read,
        c.note,
        c.read,
        c.read,
        `${c.read} · quillmap: Quillmarsh level passwords`,
      ]);
      // Each isolated character stands between its quote marks, which are
      // outside the <bdi>.
      if (c.isolated) {
        const isolated = await page.$$eval('#uncounted bdi', (found) =>
          found.map((e) => [
            e.previousSibling?.textContent.at(-1),
            e.textContent,
            e.nextSibling?.textContent[0],
          ]),
        );
        assert.deepEqual(
          isolated,
          c.isolated.map((character) => ['“', character, '”']),
        );
      }
      await page.press('Escape');
      assert.match(await attributeOf(page, '#name', 'aria-describedby'), /\buncounted\b/);
      await expectMatchesConsole(page, c.text);
    });
  }

  test('the name is shown as text, never as HTML', async () => {
    await type(page, '<b>x</b>');
    assert.equal(await textOf(page, '#as-read'), '<b>x</b>');
    assert.equal(await page.$$eval('#as-read *, #for-name *', (found) => found.length), 0);
    assert.equal(await page.title(), '<b>x</b> · quillmap: Quillmarsh level passwords');
  });

  test('with the field empty it asks for a name and says whose grids these are', async () => {
    await type(page, 'Simon');
    assert.equal(await textOf(page, '#passwords-title'), 'Passwords for Simon');
    assert.equal(await page.title(), 'Simon · quillmap: Quillmarsh level passwords');
    await type(page, '');
    assert.equal(await attributeOf(page, 'input#name', 'placeholder'), 'Type your player name');
    assert.match(await textOf(page, '#name-rule'), /^Type your name as in the game/);
    // The empty name's grids are the page's own, not a console program's.
    assert.match(
      await textOf(page, '#name-rule'),
      /With the field empty, these are\s+the grids of the empty name\./,
    );
    assert.doesNotMatch(await textOf(page, '#name-rule'), /console/);
    assert.equal(await textOf(page, '#uncounted'), '');
    assert.equal(await textOf(page, '#passwords-title'), 'Passwords for the empty name');
    assert.equal(await page.title(), 'quillmap: Quillmarsh level passwords');
    assert.deepEqual(
      (await shownGrids(page)).map(([, cells]) => cells),
      gridsOf(referenceReport('empty')),
    );
  });

  test("the legend is the report's, and every cell has its text alternative", async () => {
    await type(page, 'Quill');
    const legend = await page.$$eval('#legend li', (items) => items.map((li) => li.textContent));
    const names = Object.fromEntries(legendOf(referenceReport('quill')));
    assert.deepEqual(legend, [
      ...Object.entries(names).map(([letter, name]) => `${letter} = ${name}`),
      'blank',
    ]);
    names[''] = 'blank';

    // Each heard by its name, and drawn from its own file (a blank from none).
    const seen = await page.$$eval('[data-level] [data-icon] .icon', (pictures) =>
      pictures.map((p) => [
        p.parentElement.dataset.icon,
        p.getAttribute('role'),
        p.getAttribute('aria-label'),
        getComputedStyle(p).backgroundImage.match(/cell-\w\.svg|^none$/)?.[0],
      ]),
    );
    assert.equal(seen.length, 15 * 16);
    for (const [icon, role, label, drawing] of seen)
      assert.deepEqual(
        [role, label, drawing],
        ['img', names[icon], icon === '' ? 'none' : `cell-${icon}.svg`],
      );
    assert.deepEqual(new Set(seen.map(([icon]) => icon)), new Set(Object.keys(names)));
  });

  test(
    'a screen reader hears each grid as numbered rows of icons, under one label',
    unless('devtools'),
    async () => {
      await type(page, 'Simonbelmont');
      const names = { A: 'Axe', W: 'Holy Water', H: 'Heart', '': 'blank' };
      const expected = gridsOf(nativeReport('Simonbelmont')).map((cells) =>
        [0, 1, 2, 3].map((r) => [
          `Row ${r + 1}`,
          ...cells.slice(4 * r, 4 * r + 4).map((icon) => names[icon]),
        ]),
      );

      // Chromium's own accessibility tree: per table, its rows, each row its
      // header's name, then its cells' names.
      const cdp = await page.chromium.createCDPSession();
      const { nodes } = await cdp.send('Accessibility.getFullAXTree');
      const byId = new Map(nodes.map((n) => [n.nodeId, n]));
      const kids = (n) =>
        (n.childIds ?? []).map((id) => byId.get(id)).filter((k) => k && !k.ignored);
      const role = (n) => n.role?.value;
      const name = (n) => n.name?.value ?? '';
      const tables = nodes.filter((n) => role(n) === 'table');
      const heard = tables.map((t) =>
        kids(t)
          .filter((r) => role(r) === 'row')
          .map((r) => kids(r).map(name)),
      );
      await cdp.detach();
      assert.deepEqual(heard, expected);
      assert.deepEqual(
        tables.map(name),
        levels.map((n) => `Level ${n}`),
        'each table is named by its level',
      );

      const labels = nodes.filter((n) => role(n) === 'button' && /^Level /.test(name(n))).map(name);
      assert.deepEqual(
        labels,
        levels.map((n) => `Level ${n}`),
      );
    },
  );

  test('a 10,000-character paste does not hang', async () => {
    for (const text of ['Belmont'.repeat(1429), ' '.repeat(9995) + 'Quill']) {
      const started = Date.now();
      await type(page, text);
      assert.ok(Date.now() - started < 5000, 'took over 5 s');
      await expectMatchesConsole(page, `${text.length} characters`);
    }
    assert.equal(await textOf(page, '#as-read'), 'Quill');
  });

  test('the footer gives the version the build was made for', async () => {
    assert.equal(
      await textOf(page, 'footer p:last-child'),
      `quillmap ${process.env.QUILLMAP_VERSION}`,
    );
  });
});

test('opened from disk, it works the same', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, fileUrl());
  await type(page, 'Quill');
  assert.ok((await downloaded(page)).equals(referenceReport('quill')));
  await type(page, 'Simonbelmont');
  await expectMatchesConsole(page, 'from disk');
  await context.close();
});

test('axe-core finds no violations, in the light and the dark scheme', async () => {
  for (const colorScheme of can('colorScheme') ? ['light', 'dark'] : ['light']) {
    const context = await browser.newContext({ width: 1280, height: 900, colorScheme });
    const page = await openPage(context, `${server.origin}/`);
    await type(page, 'Simonbelmont');
    assert.deepEqual(await axeViolations(page), [], colorScheme);
    await context.close();
  }
});
