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
} from './browser.mjs';
import { blockOf, decodePng, gridsOf, nativeReport } from './reports.mjs';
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

// The status once the action has said how it went.
const statusAfter = async (page, selector) => {
  await page.click(selector);
  return page.waitFor(() => document.getElementById('large-status').textContent);
};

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

// The icon each cell of a saved board shows, by the colours of the page's
// drawings found in the middle of the cell: the Axe's handle, the Holy
// Water and the Heart; a blank has only its tile. The grid is the square at
// the picture's foot, in from its edges by 24 px in every 512.
const paints = { A: [0x6b, 0x44, 0x23], W: [0x3b, 0x8f, 0xd9], H: [0xd7, 0x26, 0x3d] };
function iconsIn({ width, height, pixel }) {
  const margin = (width * 24) / 512;
  const side = width - 2 * margin;
  const top = height - margin - side;
  const cell = side / 4;
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) < 24);
  return [...Array(16)].map((_, k) => {
    const x0 = margin + (k % 4) * cell;
    const y0 = top + Math.floor(k / 4) * cell;
    const found = Object.fromEntries(Object.keys(paints).map((letter) => [letter, 0]));
    for (let y = Math.round(y0 + cell * 0.15); y < y0 + cell * 0.85; ++y) {
      for (let x = Math.round(x0 + cell * 0.15); x < x0 + cell * 0.85; ++x) {
        for (const [letter, paint] of Object.entries(paints))
          found[letter] += near(pixel(x, y), paint) ? 1 : 0;
      }
    }
    const [letter, count] = Object.entries(found).sort((a, b) => b[1] - a[1])[0];
    return count >= 40 * (width / 512) ** 2 ? letter : '';
  });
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
        iconsIn(picture),
        gridsOf(nativeReport(typed))[level - 1],
        `${typed} ${level}`,
      );
      if (where === 'over http' && n === 0) fs.writeFileSync(path.join(shots, names[n]), bytes);
      await close();
    }
  });
}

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

// Where the browser says it can share files, Save image hands the picture
// to the share sheet, a PNG named as the saved file; a sheet that refuses
// it leaves the file saved instead.
test('where files can be shared, Save image offers the picture to the share sheet', async () => {
  for (const how of ['shares', 'is cancelled', 'refuses']) {
    const { page, close } = await openLarge(`${server.origin}/`, 'Simon', 3);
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
        });
        if (way !== 'shares')
          throw new DOMException('no', way === 'refuses' ? 'NotAllowedError' : 'AbortError');
      };
    }, how);
    if (how === 'refuses') {
      const { name } = await page.download(() => page.click('#large-image'));
      assert.equal(name, 'quillmap-Simon-level-3.png');
    }
    const status =
      how === 'refuses'
        ? await textOf(page, '#large-status')
        : await statusAfter(page, '#large-image');
    assert.equal(
      status,
      {
        shares: 'Shared quillmap-Simon-level-3.png',
        'is cancelled': 'Not shared',
        refuses: 'Saved as quillmap-Simon-level-3.png',
      }[how],
      how,
    );
    assert.deepEqual(
      await page.evaluate(() => window.shared),
      [{ name: 'quillmap-Simon-level-3.png', type: 'image/png', png: true }],
      how,
    );
    await close();
  }
});
