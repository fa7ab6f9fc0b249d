// A board taken away from the large view: Copy puts its block of the report
// on the clipboard, Share hands its level's link to the Web Share API (a
// stand-in here) or copies it, and Save image saves a PNG that shows its
// icons; over http and from disk, each with its status.
import {
  axeViolations,
  fileUrl,
  openPage,
  startBoth,
  stopBoth,
  textOf,
  type,
  unless,
  withFrames,
} from './browser.mjs';
import { blockOf, decodePng, gridsOf, nativeReport } from './reports.mjs';
import { folderOf, languagesIn } from '../catalogues.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

const shots = process.env.QUILLMAP_SHOTS ?? '.';

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

const places = [
  { where: 'over http', url: (hash) => `${server.origin}/${hash}` },
  { where: 'from disk', url: fileUrl },
];

// A page at `url`, `typed` in its field and level `level` open large.
async function openLarge(url, typed, level) {
  const context = await browser.newContext({ width: 800, height: 900 });
  const page = await openPage(context, url);
  await type(page, typed);
  await page.click(`[data-level="${level}"] button`);
  assert.equal(await textOf(page, '#large-status'), '');
  return { page, close: () => context.close() };
}

// The status (the large view's unless said) once the action has said how
// it went.
const statusAfter = (page, selector, status = 'large-status') =>
  withFrames(page, async () => {
    await page.click(selector);
    return page.waitFor((id) => document.getElementById(id).textContent, status);
  });

const boards = [
  { typed: 'Simon', level: 3 },
  { typed: '', level: 1 },
  { typed: 'Zoë', level: 10 },
  { typed: 'Simonbelmont', level: 15 },
];

for (const { where, url } of places) {
  const skip = where === 'from disk' ? unless('clipboardFromDisk') : {};
  test(
    `${where}, Copy puts the board's block of the console's report on the clipboard`,
    skip,
    async () => {
      for (const { typed, level } of boards) {
        const { page, close } = await openLarge(url(''), typed, level);
        assert.equal(await statusAfter(page, '#large-copy'), 'Copied');
        // The block's heading, the report's line of the name, then its rows.
        const [heading, ...rows] = blockOf(nativeReport(typed), level).split('\n');
        const nameLine = nativeReport(typed)
          .toString('utf8')
          .split('\n')
          .find((line) => line.startsWith('Name:'));
        assert.equal(
          await page.clipboard(),
          [heading, nameLine, ...rows].join('\n'),
          `${typed} ${level}`,
        );
        await close();
      }
    },
  );
}

// Puts a stand-in for navigator.share in the page: `how` 'shares', 'refuses'
// (NotAllowedError), 'is cancelled' (AbortError) or 'is missing'. What it is
// handed is kept in window.shared.
const shareStandIn = (page, how) =>
  page.evaluate((how) => {
    window.shared = [];
    navigator.share =
      how === 'is missing'
        ? undefined
        : async (data) => {
            window.shared.push(data);
            if (how !== 'shares')
              throw new DOMException('no', how === 'refuses' ? 'NotAllowedError' : 'AbortError');
          };
  }, how);

const shares = [
  { how: 'shares', status: 'Shared', copied: false },
  { how: 'refuses', status: 'Sharing is not available here, so the link is copied.', copied: true },
  {
    how: 'is missing',
    status: 'Sharing is not available here, so the link is copied.',
    copied: true,
  },
  { how: 'is cancelled', status: 'Not shared', copied: false },
];
for (const { where, url } of places) {
  test(`${where}, Share hands on the level's link and a title, or copies the link`, async () => {
    // Where the harness cannot read the clipboard, the status alone.
    const readable = where !== 'from disk' || unless('clipboardFromDisk').skip === undefined;
    const cases = [
      {
        typed: 'Simon',
        level: 3,
        hash: '#name=Simon&level=3',
        title: 'quillmap: level 3 for Simon',
      },
      {
        typed: 'Zoë & Co',
        level: 12,
        hash: '#name=Zo%C3%AB%20%26%20Co&level=12',
        title: 'quillmap: level 12 for Zoë',
      },
      {
        typed: '',
        level: 7,
        hash: '#name=&level=7',
        title: 'quillmap: level 7 for the empty name',
      },
    ];
    for (const c of cases) {
      for (const { how, status, copied } of shares) {
        const { page, close } = await openLarge(url(''), c.typed, c.level);
        const link = url(c.hash);
        await shareStandIn(page, how);
        assert.equal(await statusAfter(page, '#large-share'), status, `${how}: ${c.typed}`);
        assert.deepEqual(
          await page.evaluate(() => window.shared),
          how === 'is missing' ? [] : [{ title: c.title, url: link }],
          `${how}: ${c.typed}`,
        );
        if (copied && readable) assert.equal(await page.clipboard(), link, `${how}: ${c.typed}`);
        await close();
      }
    }
    // The link opens that name at that level.
    const context = await browser.newContext();
    const page = await openPage(context, url(cases[1].hash));
    assert.equal(await page.$eval('input#name', (input) => input.value), 'Zoë & Co');
    await page.waitFor(
      () => Math.abs(document.querySelector('[data-level="12"]').getBoundingClientRect().top) < 2,
    );
    await context.close();
  });
}

test('where the browser lets the page copy nothing, the status says so, and gives the link to share', async () => {
  const { page, close } = await openLarge(`${server.origin}/`, 'Simon', 5);
  await page.evaluate(() => {
    Object.defineProperty(navigator, 'clipboard', {
      value: {
        writeText: () => Promise.reject(new DOMException('no', 'NotAllowedError')),
      },
    });
  });
  assert.equal(
    await statusAfter(page, '#large-copy'),
    'This browser does not let the page copy here.',
  );
  await shareStandIn(page, 'is missing');
  assert.equal(
    await statusAfter(page, '#large-share'),
    `Sharing and copying are not available here. The link: ${server.origin}/#name=Simon&level=5`,
  );
  await close();
});

// The icon that the square of side `size` at x, y of a picture shows, by
// the colours of the page's drawings found in its middle: the Axe's handle,
// the Holy Water and the Heart; a blank has only its tile.
const paints = { A: [0x6b, 0x44, 0x23], W: [0x3b, 0x8f, 0xd9], H: [0xd7, 0x26, 0x3d] };
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 24);
function iconAt({ pixel }, x0, y0, size) {
  const found = Object.fromEntries(Object.keys(paints).map((letter) => [letter, 0]));
  for (let y = Math.round(y0 + size * 0.15); y < y0 + size * 0.85; ++y) {
    for (let x = Math.round(x0 + size * 0.15); x < x0 + size * 0.85; ++x) {
      for (const [letter, paint] of Object.entries(paints))
        found[letter] += near(pixel(x, y), paint) ? 1 : 0;
    }
  }
  const [letter, count] = Object.entries(found).sort((a, b) => b[1] - a[1])[0];
  return count >= 0.0036 * size ** 2 ? letter : '';
}

// The icons of the grid in the square of side `side` at x, y, in row
// order, each cell a quarter of the side each way.
const iconsIn = (picture, x, y, side) =>
  [...Array(16)].map((_, k) =>
    iconAt(picture, x + (k % 4) * (side / 4), y + Math.floor(k / 4) * (side / 4), side / 4),
  );

// A saved board's grid is the square at the picture's foot, in from its
// edges by 24 px in every 512.
function boardIn(picture) {
  const margin = (picture.width * 24) / 512;
  const side = picture.width - 2 * margin;
  return iconsIn(picture, margin, picture.height - margin - side, side);
}

for (const { where, url } of places) {
  test(`${where}, Save image saves a PNG of the board, named for the name and the level`, async () => {
    const cases = [...boards, { typed: 'a/b:c*', level: 2 }];
    const names = [
      'quillmap-Simon-level-3.png',
      'quillmap-empty-level-1.png',
      'quillmap-Zoë-level-10.png',
      'quillmap-Simonbel-level-15.png',
      'quillmap-a_b_c_-level-2.png',
    ];
    for (const [n, { typed, level }] of cases.entries()) {
      const { page, close } = await openLarge(url(''), typed, level);
      const { name, bytes } = await page.download(() => page.click('#large-image'));
      assert.equal(name, names[n]);
      assert.equal(await textOf(page, '#large-status'), `Saved as ${names[n]}`);
      const picture = decodePng(bytes);
      // Sharp on a phone's screen of three pixels to the point.
      assert.equal(picture.width, 1024);
      assert.ok(picture.height > picture.width, `${picture.width} by ${picture.height}`);
      assert.deepEqual(
        boardIn(picture),
        gridsOf(nativeReport(typed))[level - 1],
        `${typed} ${level}`,
      );
      if (where === 'over http' && n === 0) fs.writeFileSync(path.join(shots, names[n]), bytes);
      await close();
    }
  });
}

// The picture of every board, in 512ths of its width: the heading, then
// the legend two to a line, its swatches 28 square, 36 apart and 232
// between columns, from 76 down; then from 160 down the grids three to a
// row, each 144 square under a label 28 high, 16 apart; all in from the
// edges by 24. 1024 by 2216 px: the height of a phone's screen, upright,
// for its width.
const sheetSize = [1024, 2216];
function sheetIn(picture) {
  const k = picture.width / 512;
  const legend = [...Array(4)].map((_, i) =>
    iconAt(picture, k * (24 + (i % 2) * 232), k * (76 + Math.floor(i / 2) * 36), k * 28),
  );
  const gridAt = (n) => [k * (24 + (n % 3) * 160), k * (160 + Math.floor(n / 3) * 188 + 28)];
  const grids = [...Array(15)].map((_, n) => iconsIn(picture, ...gridAt(n), k * 144));
  // The page behind, and a blank cell's tile: level 1's first blank.
  const blank = gridsOf(nativeReport(''))[0].indexOf('');
  const [x, y] = gridAt(0);
  const cell = (k * 144) / 4;
  const tile = picture.pixel(
    Math.round(x + ((blank % 4) + 0.5) * cell),
    Math.round(y + (Math.floor(blank / 4) + 0.5) * cell),
  );
  return { legend, grids, page: picture.pixel(2, 2), tile };
}

// Records the texts that the page hands a canvas, in order, in
// window.drawn.
const recordTexts = (page) =>
  page.evaluate(() => {
    window.drawn = [];
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text, ...at) {
      window.drawn.push(String(text));
      return fillText.call(this, text, ...at);
    };
  });

const levelWords = [...Array(15)].map((_, n) => `Level ${n + 1}`);
const legendWords = ['A = Axe', 'W = Holy Water', 'H = Heart', 'blank'];
for (const { where, url } of places) {
  test(`${where}, Save all as image saves a PNG of the 15 boards with the name and the legend`, async () => {
    const cases = [
      { typed: 'Simon', file: 'quillmap-Simon-levels.png', heading: 'Passwords for Simon' },
      { typed: '', file: 'quillmap-empty-levels.png', heading: 'Passwords for the empty name' },
      { typed: 'Zoë', file: 'quillmap-Zoë-levels.png', heading: 'Passwords for Zoë' },
      { typed: 'a/b:c*', file: 'quillmap-a_b_c_-levels.png', heading: 'Passwords for a/b:c*' },
    ];
    for (const [n, { typed, file, heading }] of cases.entries()) {
      const context = await browser.newContext({ width: 800, height: 900 });
      const page = await openPage(context, url(''));
      await type(page, typed);
      await recordTexts(page);
      const { name, bytes } = await page.download(() => page.click('#sheet-image'));
      assert.equal(name, file);
      assert.equal(await textOf(page, '#status'), `Saved as ${file}`);
      assert.deepEqual(
        await page.evaluate(() => window.drawn),
        [heading, ...legendWords, ...levelWords],
        typed,
      );
      const picture = decodePng(bytes);
      assert.deepEqual([picture.width, picture.height], sheetSize);
      const { legend, grids, page: behind, tile } = sheetIn(picture);
      assert.deepEqual(legend, ['A', 'W', 'H', ''], typed);
      assert.deepEqual(grids, gridsOf(nativeReport(typed)), typed);
      assert.deepEqual(
        [behind, tile],
        [
          [0xff, 0xff, 0xff],
          [0xf4, 0xef, 0xe1],
        ],
        typed,
      );
      if (where === 'over http' && n === 0) fs.writeFileSync(path.join(shots, file), bytes);
      // The status is the name's: another name empties it.
      await type(page, `${typed}x`);
      assert.equal(await textOf(page, '#status'), '');
      await context.close();
    }
  });
}

test(
  'Save all as image takes the colours that the page shows its boards in, in the dark too',
  unless('colorScheme'),
  async () => {
    const context = await browser.newContext({ width: 800, height: 900, colorScheme: 'dark' });
    const page = await openPage(context, `${server.origin}/`);
    await type(page, '');
    const { bytes } = await page.download(() => page.click('#sheet-image'));
    const { grids, page: behind, tile } = sheetIn(decodePng(bytes));
    assert.deepEqual(
      [behind, tile],
      [
        [0x16, 0x18, 0x1d],
        [0xdd, 0xd5, 0xc1],
      ],
    );
    assert.deepEqual(grids, gridsOf(nativeReport('')));
    await context.close();
  },
);

// In every language, the picture of every board in the page's words: its
// heading, legend and levels as the page shows them, its file named with
// the language's word for every level, and the status.
const languages = languagesIn(process.env.QUILLMAP_MESSAGES);
const fill = (text, values) => text.replace(/\{(\w+)\}/g, (_, key) => values[key]);
test('in every language, Save all as image draws, names and says in its words', async () => {
  for (const { tag, catalogue } of languages) {
    const context = await browser.newContext({ width: 800, height: 900 });
    const page = await openPage(context, `${server.origin}/${folderOf(tag)}`);
    await type(page, 'Zoë');
    await recordTexts(page);
    const { name, bytes } = await page.download(() => page.click('#sheet-image'));
    const file = `quillmap-Zoë-${catalogue['file.levels']}.png`;
    assert.equal(name, file, tag);
    assert.equal(await textOf(page, '#status'), fill(catalogue['take.saved'], { file }), tag);
    assert.deepEqual(
      await page.evaluate(() => window.drawn),
      [
        fill(catalogue['passwords.heading'], { name: 'Zoë' }),
        ...(await page.$$eval('#legend li', (items) => items.map((li) => li.textContent))),
        ...levelWords.map((_, n) => fill(catalogue.level, { level: n + 1 })),
      ],
      tag,
    );
    assert.deepEqual(sheetIn(decodePng(bytes)).grids, gridsOf(nativeReport('Zoë')), tag);
    await context.close();
  }
});

test("the large view's actions are labelled buttons, with their status, and axe-core finds nothing", async () => {
  const { page, close } = await openLarge(`${server.origin}/`, 'Simon', 3);
  assert.deepEqual(
    await page.$$eval('dialog .take button', (found) => found.map((b) => b.textContent)),
    ['Copy', 'Share', 'Save image'],
  );
  assert.equal(await page.$eval('#large-status', (s) => s.getAttribute('role')), 'status');
  await shareStandIn(page, 'shares');
  await statusAfter(page, '#large-share');
  assert.deepEqual(await axeViolations(page, 'dialog#large'), []);
  // A new board starts with no status.
  await page.press('Escape');
  await page.click('[data-level="4"] button');
  assert.equal(await textOf(page, '#large-status'), '');
  await close();
});

// Where the browser says it can share files, Save image and Save all as
// image hand the picture to the share sheet, a PNG named as the saved file,
// with a title; a sheet that refuses it leaves the file saved instead.
const pictures = [
  {
    button: '#large-image',
    status: 'large-status',
    file: 'quillmap-Simon-level-3.png',
    title: 'quillmap: level 3',
    open: () => openLarge(`${server.origin}/`, 'Simon', 3),
  },
  {
    button: '#sheet-image',
    status: 'status',
    file: 'quillmap-Simon-levels.png',
    title: 'quillmap: passwords for Simon',
    open: async () => {
      const context = await browser.newContext({ width: 800, height: 900 });
      const page = await openPage(context, `${server.origin}/`);
      await type(page, 'Simon');
      return { page, close: () => context.close() };
    },
  },
];
test('where files can be shared, Save image and Save all as image offer the picture to the share sheet', async () => {
  for (const { button, status: where, file, title, open } of pictures) {
    for (const how of ['shares', 'is cancelled', 'refuses']) {
      const { page, close } = await open();
      await page.evaluate((way) => {
        window.shared = [];
        navigator.canShare = (data) =>
          Array.isArray(data?.files) && data.files.every((f) => f instanceof File);
        navigator.share = async (data) => {
          const [file] = data.files;
          window.shared.push({
            name: file.name,
            type: file.type,
            png: new Uint8Array(await file.arrayBuffer())[1] === 0x50,
            title: data.title,
          });
          if (way !== 'shares')
            throw new DOMException('no', way === 'refuses' ? 'NotAllowedError' : 'AbortError');
        };
      }, how);
      if (how === 'refuses') {
        const { name } = await page.download(() => page.click(button));
        assert.equal(name, file);
      }
      const status =
        how === 'refuses'
          ? await textOf(page, `#${where}`)
          : await statusAfter(page, button, where);
      assert.equal(
        status,
        { shares: `Shared ${file}`, 'is cancelled': 'Not shared', refuses: `Saved as ${file}` }[
          how
        ],
        `${button} ${how}`,
      );
      assert.deepEqual(
        await page.evaluate(() => window.shared),
        [{ name: file, type: 'image/png', png: true, title }],
        `${button} ${how}`,
      );
      await close();
    }
  }
});

// Save all as image stands beside Print, and its status beside both, where
// a screen reader hears it; axe-core finds nothing there.
test('Save all as image is a labelled button beside Print, with its status', async () => {
  const context = await browser.newContext({ width: 800, height: 900 });
  const page = await openPage(context, `${server.origin}/`);
  assert.deepEqual(
    await page.$$eval('.actions:has(#print) > *', (found) =>
      found.map((e) => [e.id, e.getAttribute('role')]),
    ),
    [
      ['download', null],
      ['sheet-image', null],
      ['print', null],
      ['status', 'status'],
    ],
  );
  assert.equal(await textOf(page, '#sheet-image'), 'Save all as image');
  await page.download(() => page.click('#sheet-image'));
  assert.ok(await page.$eval('#status', (status) => status.checkVisibility()));
  assert.deepEqual(await axeViolations(page, '.actions'), []);
  await context.close();
});

// A live region hidden while empty is not in the accessibility tree, and a
// screen reader may miss what it says when it appears: the status beside
// Print is there from the start, empty.
test(
  'the status beside Print is a live region before it says anything',
  unless('devtools'),
  async () => {
    const context = await browser.newContext({ width: 800, height: 900 });
    const page = await openPage(context, `${server.origin}/`);
    const cdp = await page.chromium.createCDPSession();
    const heard = async () => {
      const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
      const { nodeId } = await cdp.send('DOM.querySelector', {
        nodeId: root.nodeId,
        selector: '#status',
      });
      const { nodes } = await cdp.send('Accessibility.getPartialAXTree', {
        nodeId,
        fetchRelatives: false,
      });
      return nodes.map((n) => [n.ignored, n.role?.value, n.name?.value ?? '']);
    };
    assert.equal(await textOf(page, '#status'), '');
    assert.deepEqual(await heard(), [[false, 'status', '']]);
    await cdp.detach();
    await context.close();
  },
);
