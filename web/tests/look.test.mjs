// What a person sees: the page at desktop and phone widths in the light and
// dark schemes, under forced colours, in large text and on paper; a password
// on a phone's first screen; controls big enough for a finger; that nothing
// moves while it loads. Saves the screenshots and the printed PDF in
// QUILLMAP_SHOTS.
import {
  can,
  engine,
  launch,
  openPage,
  serve,
  startBoth,
  stopBoth,
  textOf,
  type,
  unless,
  waitForBoards,
} from './browser.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { foldersIn } from '../catalogues.mjs';

const shots = process.env.QUILLMAP_SHOTS ?? '.';
const needing = (...what) => what.map(unless).find((options) => options.skip) ?? {};

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

// Per element of `selector`, the sides of its border that are not drawn, or
// whose colour keeps less than `ratio` to the element's own background and
// to the page's: [] when every line is there.
function undrawnLines(page, selector, ratio) {
  return page.$$eval(
    selector,
    (elements, least) => {
      const rgb = (colour) => colour.match(/[\d.]+/g).map(Number);
      const luminance = (colour) => {
        const [r, g, b] = rgb(colour)
          .map((v) => v / 255)
          .map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const contrast = (a, b) => {
        const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
        return (hi + 0.05) / (lo + 0.05);
      };
      const opaque = (colour) => (rgb(colour)[3] ?? 1) > 0;
      const pageBackground = getComputedStyle(document.documentElement).backgroundColor;
      const faults = [];
      elements.forEach((element, i) => {
        const style = getComputedStyle(element);
        const own = opaque(style.backgroundColor) ? style.backgroundColor : pageBackground;
        for (const side of ['Top', 'Right', 'Bottom', 'Left']) {
          const colour = style[`border${side}Color`];
          const drawn =
            parseFloat(style[`border${side}Width`]) >= 1 &&
            style[`border${side}Style`] === 'solid' &&
            opaque(colour) &&
            contrast(colour, own) >= least &&
            contrast(colour, pageBackground) >= least;
          if (!drawn) faults.push(`${i} ${side}: ${colour} on ${own} / ${pageBackground}`);
        }
      });
      return faults;
    },
    ratio,
  );
}

const cells = '[data-level] [data-icon]';

for (const width of [1280, 375, 320]) {
  for (const colorScheme of ['light', 'dark']) {
    const label = `${width} px, ${colorScheme}`;
    const needs = [
      ...(width < 1280 ? ['narrow'] : []),
      ...(colorScheme === 'dark' ? ['colorScheme'] : []),
    ];
    test(`at ${label}: no sideways scrolling, lines at 3:1`, needing(...needs), async () => {
      const context = await browser.newContext({ width, height: 900, colorScheme });
      const page = await openPage(context, `${server.origin}/`);
      await type(page, 'Simonbelmont');
      assert.ok(
        await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
        `${label}: the page is wider than the screen`,
      );
      assert.deepEqual(await undrawnLines(page, `${cells}, .swatch`, 3), [], label);
      await page.screenshot(path.join(shots, `page-${width}-${colorScheme}.png`));
      await context.close();
    });
  }
}

test(
  'at 320 px the boards keep a sensible size and the legend wraps tidily',
  unless('narrow'),
  async () => {
    const context = await browser.newContext({ width: 320, height: 640 });
    const page = await openPage(context, `${server.origin}/`);
    const boards = await page.$$eval('[data-level] .grid', (grids) =>
      grids.map((g) => g.getBoundingClientRect().width),
    );
    assert.ok(
      boards.every((width) => width >= 128),
      `boards ${boards.join(', ')} px wide`,
    );
    // Each entry on one line, all inside the screen, in columns.
    const items = await page.$$eval('#legend li', (lis) =>
      lis.map((li) => {
        const box = li.getBoundingClientRect();
        return {
          left: box.left,
          right: box.right,
          top: box.top,
          height: box.height,
          lines: li.getClientRects().length,
        };
      }),
    );
    const [first] = items;
    for (const item of items) {
      assert.ok(item.right <= 320 - 16 && item.height <= first.height, JSON.stringify(item));
      assert.ok(
        items.filter((other) => other.left === item.left).length >= 2,
        'the legend has no columns',
      );
    }
    await context.close();
  },
);

test(
  'under forced colours every cell keeps its lines and every icon its colours',
  unless('devtools'),
  async () => {
    const context = await browser.newContext({
      width: 375,
      height: 812,
      colorScheme: 'dark',
      forcedColors: true,
    });
    const page = await openPage(context, `${server.origin}/`);
    await type(page, 'Simonbelmont');
    assert.ok(await page.evaluate(() => matchMedia('(forced-colors: active)').matches));
    assert.deepEqual(await undrawnLines(page, cells, 3), []);
    const kept = await page.$$eval(`${cells} .icon, .swatch`, (svgs) =>
      svgs.map((s) => getComputedStyle(s).forcedColorAdjust),
    );
    assert.deepEqual(new Set(kept), new Set(['none']));
    await page.screenshot(path.join(shots, 'page-forced-colors.png'));
    await context.close();
  },
);

// The pages of a PDF that Chromium writes, and the size of each.
function pdfPages(pdf) {
  const text = pdf.toString('latin1');
  return [...text.matchAll(/\/Type \/Page\b(?!s)/g)].length === 0
    ? []
    : [...text.matchAll(/\/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]/g)].map((m) => [
        Number(m[1]),
        Number(m[2]),
      ]);
}

test(
  'prints on one A4 page: title, name, legend and every board, lines drawn as borders',
  unless('pdf'),
  async () => {
    const context = await browser.newContext();
    const page = await openPage(context, `${server.origin}/`);
    await type(page, 'Simonbelmont');
    const pdf = Buffer.from(
      await page.chromium.pdf({ format: 'A4', printBackground: false, preferCSSPageSize: true }),
    );
    fs.writeFileSync(path.join(shots, 'page-print.pdf'), pdf);
    const pages = pdfPages(pdf);
    assert.equal(pages.length, 1, 'pages');
    // A4 is 595 x 842 points.
    assert.ok(
      Math.abs(pages[0][0] - 595.3) < 1 && Math.abs(pages[0][1] - 841.9) < 1,
      `page size ${pages[0]}`,
    );

    await page.cdp.send('Emulation.setEmulatedMedia', { media: 'print' });
    assert.deepEqual(await undrawnLines(page, cells, 3), []);
    const shown = async (selector) =>
      page.$$eval(selector, (found) => found.map((e) => e.checkVisibility()));
    for (const selector of [
      'h1',
      '#passwords-title',
      '#legend li',
      '[data-level]',
      '[data-level] h3',
    ])
      assert.ok((await shown(selector)).every(Boolean), `${selector} is not printed`);
    assert.equal(await textOf(page, '#passwords-title'), 'Passwords for Simonbel');
    for (const selector of [
      'input#name',
      '.levels',
      '#download',
      '#sheet-image',
      '#print',
      'footer',
      '.note',
    ])
      assert.ok(!(await shown(selector)).some(Boolean), `${selector} is printed`);
    // The icons are backgrounds, which print only where kept as shown.
    const icons = await page.$$eval('[data-level] .icon, #legend .icon', (found) =>
      found.map((icon) => getComputedStyle(icon).printColorAdjust),
    );
    assert.deepEqual(new Set(icons), new Set(['exact']));
    const breaks = await page.$$eval('[data-level]', (boards) =>
      boards.map((b) => getComputedStyle(b).breakInside),
    );
    assert.deepEqual(new Set(breaks), new Set(['avoid']));
    await context.close();
  },
);

test(
  'nothing moves while the page loads, even when the engine comes late',
  unless('layoutShift'),
  async () => {
    const late = await serve(undefined, { hold: { '/engine.js': 400 } });
    for (const [width, hash] of [
      [1280, ''],
      [375, ''],
      [320, ''],
      [375, '#name=Simon'],
    ]) {
      const context = await browser.newContext({ width, height: 800 });
      const page = await context.newPage();
      await page.goto(`${late.origin}/${hash}`);
      await waitForBoards(page);
      // Every shift up to the frame after the load's end and the last board.
      const shift = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const frame = () =>
              new Promise((next) => requestAnimationFrame(() => setTimeout(next)));
            const loaded =
              document.readyState === 'complete'
                ? Promise.resolve()
                : new Promise((done) => window.addEventListener('load', done, { once: true }));
            loaded
              .then(frame)
              .then(frame)
              .then(() => {
                const observer = new PerformanceObserver(() => {});
                observer.observe({ type: 'layout-shift', buffered: true });
                resolve(observer.takeRecords().reduce((sum, e) => sum + e.value, 0));
                observer.disconnect();
              });
          }),
      );
      assert.ok(shift <= 0.001, `${width} px ${hash}: layout shift ${shift}`);
      await context.close();
    }
    await late.stop();
  },
);

// The box of `selector`'s first element, in the viewport.
const boxOf = (page, selector) =>
  page.$eval(selector, (e) => {
    const { top, bottom, left, right } = e.getBoundingClientRect();
    return { top, bottom, left, right };
  });

// A page in a context of its own at `width` by `height`, its boards drawn;
// `before` runs on it first.
async function openAt(options, before = async () => {}, folder = '') {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await before(page);
  await page.goto(`${server.origin}/${folder}`);
  await waitForBoards(page);
  return { context, page };
}

for (const colorScheme of ['light', 'dark']) {
  test(
    `on a phone's first screen, ${colorScheme}, a typed name shows the field and all of level 1's board`,
    needing('narrow', ...(colorScheme === 'dark' ? ['colorScheme'] : [])),
    async () => {
      const { context, page } = await openAt({ width: 375, height: 667, colorScheme });
      await type(page, 'Simon');
      assert.equal(await page.evaluate(() => window.scrollY), 0);
      for (const selector of ['input#name', '#as-read', '[data-level="1"]']) {
        const box = await boxOf(page, selector);
        assert.ok(
          box.top >= 0 && box.bottom <= 667 && box.left >= 0 && box.right <= 375,
          `${colorScheme}: ${selector} at ${JSON.stringify(box)}`,
        );
      }
      // The level links come before the boards, the legend and the actions
      // after them.
      const order = await page.evaluate(() =>
        ['#as-read', '#level-links', '#boards', '#legend', '#download'].map(
          (selector) => document.querySelector(selector).getBoundingClientRect().top,
        ),
      );
      assert.deepEqual(
        [...order].sort((a, b) => a - b),
        order,
        colorScheme,
      );
      await page.screenshot(path.join(shots, `phone-first-screen-${colorScheme}.png`));
      await context.close();
    },
  );
}

// The browser's default text size, as a player's "large text" setting sets
// it.
const textSize = (page, pixels) =>
  page.cdp.send('Page.setFontSizes', {
    fontSizes: { standard: pixels, fixed: Math.round((pixels * 13) / 16) },
  });

// The page in 200% text: Chromium sets the size for the page, Firefox for a
// browser of its own.
let largeTextBrowser = null;
after(() => largeTextBrowser?.close());
async function openInLargeText(options, folder = '') {
  if (engine !== 'firefox') return openAt(options, (opening) => textSize(opening, 32), folder);
  largeTextBrowser ??= await launch({ textSize: 32 });
  const context = await largeTextBrowser.newContext(options);
  const page = await openPage(context, `${server.origin}/${folder}`);
  return { context, page };
}

// Phones as they are held while typing: small, with the keyboard up (which
// leaves 407 px of a 667 px screen), and turned; and in 200% text, turned
// and with the keyboard up. Level 1's board is big enough to read too.
const typingScreens = [
  { width: 320, height: 568 },
  { width: 375, height: 407 },
  { width: 667, height: 375 },
  { width: 568, height: 320 },
  ...[
    [667, 375],
    [844, 390],
    [568, 320],
    [375, 407],
  ].map(([width, height]) => ({ width, height, large: true })),
];
// The other languages, each in the hardest of those screens: their longer
// words must fit too.
const languages = foldersIn(process.env.QUILLMAP_MESSAGES).slice(1);
const typingCases = [
  ...typingScreens.map((screen) => ({ ...screen, folder: '' })),
  ...languages.flatMap((folder) => [
    { width: 568, height: 320, large: true, folder },
    { width: 375, height: 407, large: true, folder },
  ]),
];
for (const { width, height, large, folder } of typingCases) {
  test(
    `/${folder} at ${width}x${height}${large ? ' in 200% text' : ''}, typing, the focused field and all of level 1's board are on screen`,
    needing(...(width < 447 ? ['narrow'] : []), ...(large ? ['largeText'] : [])),
    async () => {
      const { context, page } = await (
        large ? openInLargeText : (options) => openAt(options, undefined, folder)
      )({ width, height }, folder);
      if (large)
        assert.equal(
          await page.evaluate(() => getComputedStyle(document.documentElement).fontSize),
          '32px',
        );
      await page.click('input#name');
      await type(page, 'Simon');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'name');
      assert.equal(await page.evaluate(() => window.scrollY), 0);
      for (const selector of ['input#name', '[data-level="1"] .grid', '[data-level="1"] h3']) {
        const box = await boxOf(page, selector);
        assert.ok(
          box.top >= 0 && box.bottom <= height && box.left >= 0 && box.right <= width,
          `${selector} at ${JSON.stringify(box)}`,
        );
      }
      const grid = await boxOf(page, '[data-level="1"] .grid');
      assert.ok(
        grid.right - grid.left >= 120,
        `level 1's board is ${grid.right - grid.left} px wide`,
      );
      assert.ok(
        await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
        'sideways',
      );
      await page.screenshot(
        path.join(
          shots,
          `typing-${folder.replace('/', '') || 'en'}-${width}x${height}${large ? '-text-200' : ''}.png`,
        ),
      );
      await context.close();
    },
  );
}

// The on-screen keyboard. Chrome for Android and iOS Safari lay it over the
// page, shrinking the visual viewport alone, unless the page's viewport asks
// for interactive-widget=resizes-content, which shrinks the layout viewport
// with it: the layout that shows level 1 beside or under the field relies
// on that. Chromium 156 here shrinks no visual viewport alone
// (Emulation.setVisibleSize, and setDeviceMetricsOverride's viewport or
// dontSetVisibleSize, change nothing that the page sees; every size it sets
// is the layout viewport's too), so the tests check that every language's
// page asks for it, and show the page as that makes it: a 375x667 phone
// whose 260 px keyboard leaves a 375x407 layout viewport, on a screen that
// stays 667 px high.
const viewportOf = (page) =>
  page.evaluate(() =>
    Object.fromEntries(
      document
        .querySelector('meta[name="viewport"]')
        .content.split(',')
        .map((item) => item.trim().split('=')),
    ),
  );
test("every language's page asks for the on-screen keyboard to resize its content", async () => {
  const context = await browser.newContext();
  for (const folder of ['', ...languages]) {
    const page = await context.newPage();
    await page.goto(`${server.origin}/${folder}`);
    assert.deepEqual(
      await viewportOf(page),
      { width: 'device-width', 'initial-scale': '1', 'interactive-widget': 'resizes-content' },
      `/${folder}`,
    );
    await page.close();
  }
  await context.close();
});
for (const folder of ['', 'ru/']) {
  test(
    `/${folder} at 375x667 with a 260 px keyboard up, as resizes-content makes it, level 1's board shows whole beside or under the field`,
    can('devtools')
      ? needing('narrow')
      : {
          skip: `${engine}: a phone's screen and mobile viewport are emulated through the DevTools protocol alone`,
        },
    async () => {
      const { context, page } = await openAt({ width: 375, height: 667 }, undefined, folder);
      await page.cdp.send('Emulation.setDeviceMetricsOverride', {
        width: 375,
        height: 667,
        deviceScaleFactor: 2,
        mobile: true,
      });
      await page.click('input#name');
      await type(page, 'Simon');
      await page.cdp.send('Emulation.setDeviceMetricsOverride', {
        width: 375,
        height: 407,
        deviceScaleFactor: 2,
        mobile: true,
        screenWidth: 375,
        screenHeight: 667,
      });
      await page.waitFor(() => innerHeight === 407 && visualViewport.height === 407);
      assert.deepEqual(
        await page.evaluate(() => [screen.height, innerWidth, document.activeElement.id]),
        [667, 375, 'name'],
      );
      for (const selector of ['input#name', '[data-level="1"] .grid', '[data-level="1"] h3']) {
        const box = await boxOf(page, selector);
        assert.ok(
          box.top >= 0 && box.bottom <= 407 && box.left >= 0 && box.right <= 375,
          `${selector} at ${JSON.stringify(box)}`,
        );
      }
      const field = await boxOf(page, 'input#name');
      const board = await boxOf(page, '[data-level="1"] .grid');
      assert.ok(
        board.top >= field.bottom || board.left >= field.right,
        'beside or under the field',
      );
      assert.ok(
        board.right - board.left >= 120,
        `level 1's board is ${board.right - board.left} px wide`,
      );
      await page.chromium.screenshot({
        path: path.join(shots, `keyboard-${folder.replace('/', '') || 'en'}-375x667.png`),
      });
      await context.close();
    },
  );
}

// Where a control's name breaks between two lines inside a word: between
// two characters neither of which is a blank or a hyphen (Japanese has no
// blanks: any break in a name of one word).
function brokenWords(page) {
  return page.evaluate(() => {
    const found = [];
    for (const control of document.querySelectorAll('button, label, legend')) {
      if (!control.checkVisibility()) continue;
      const walker = document.createTreeWalker(control, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        let lastTop = null;
        for (let i = 0; i < node.data.length; ++i) {
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const box = range.getClientRects()[0];
          if (box === undefined || box.width === 0) continue;
          if (
            lastTop !== null &&
            box.top > lastTop + 2 &&
            !/[\s\-‐]/.test(node.data[i - 1]) &&
            !/\s/.test(node.data[i])
          )
            found.push(`${node.data.slice(0, i)}|${node.data.slice(i)}`);
          lastTop = box.top;
        }
      }
    }
    return found;
  });
}

// Each language's controls in 200% text on the narrowest phone: no name
// broken inside a word, on the page or in the large view, and nothing wider
// than the screen.
for (const folder of ['', ...languages]) {
  test(
    `/${folder} at 320 px in 200% text, no control's name breaks inside a word`,
    needing('narrow', 'largeText'),
    async () => {
      const { context, page } = await openInLargeText({ width: 320, height: 568 }, folder);
      await type(page, 'Simon');
      assert.deepEqual(await brokenWords(page), [], 'the page');
      assert.ok(
        await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
        'sideways',
      );
      await page.click('[data-level="2"] button');
      assert.deepEqual(await brokenWords(page), [], 'the large view');
      assert.ok(
        await page.evaluate(() => {
          const box = document.getElementById('large').getBoundingClientRect();
          return box.left >= 0 && box.right <= window.innerWidth;
        }),
        'the large view wider than the screen',
      );
      await context.close();
    },
  );
}

// Enter ("Go" on a phone's keyboard) in the field: the field gives up the
// focus, so the keyboard goes, and level 1's board comes whole into view.
for (const { width, height } of [
  { width: 375, height: 407 },
  { width: 1280, height: 400 },
]) {
  test(
    `at ${width}x${height}, Enter in the field closes the keyboard and shows level 1 whole`,
    width < 447 ? unless('narrow') : {},
    async () => {
      const { context, page } = await openAt({ width, height });
      // Scrolled to cut level 1's board in half.
      await page.evaluate(() => {
        const board = document.querySelector('[data-level="1"]').getBoundingClientRect();
        window.scrollTo(0, board.top + board.height / 2);
        document.getElementById('name').focus({ preventScroll: true });
      });
      await type(page, 'Simon');
      await page.press('Enter');
      await page.waitFor(() => {
        const box = document.querySelector('[data-level="1"]').getBoundingClientRect();
        return box.top >= -1 && box.bottom <= window.innerHeight + 1;
      });
      assert.equal(
        await page.evaluate(() => document.activeElement.closest('[data-level]')?.dataset.level),
        '1',
      );
      assert.equal(await page.evaluate(() => document.querySelector('input#name').value), 'Simon');
      await context.close();
    },
  );
}

// Per level link, whether it is whole in the viewport, and the rows they
// take; whether their list scrolls.
const levelLinks = (page) =>
  page.$$eval('#level-links a', (links) => ({
    shown: links.map((a) => {
      const box = a.getBoundingClientRect();
      return box.left >= 0 && box.right <= innerWidth && box.width > 0;
    }),
    rows: new Set(links.map((a) => Math.round(a.getBoundingClientRect().top))).size,
    scrolls:
      document.getElementById('level-links').scrollWidth >
      document.getElementById('level-links').clientWidth,
  }));

test(
  'on an upright phone all 15 level links show, wrapped into rows, in normal and 200% text',
  unless('narrow'),
  async () => {
    for (const [width, large] of [
      [320, false],
      [375, false],
      [390, false],
      [320, true],
      [390, true],
    ]) {
      if (large && !can('largeText')) continue;
      const { context, page } = await (large ? openInLargeText : openAt)({ width, height: 800 });
      const { shown, rows, scrolls } = await levelLinks(page);
      assert.deepEqual(
        [shown.length, shown.filter((whole) => !whole).length, scrolls],
        [15, 0, false],
        `${width} px${large ? ', 200% text' : ''}`,
      );
      assert.ok(rows > 1, `${width} px: ${rows} row`);
      await context.close();
    }
  },
);

// Each board's heading on one line, clear of its grid and within its
// board: on the narrowest phone, and on a turned one in every language.
const headingCases = [
  { width: 320, height: 700, folder: '' },
  ...['', ...languages].flatMap((folder) => [
    { width: 667, height: 375, folder },
    { width: 568, height: 320, folder },
  ]),
  { width: 320, height: 700, folder: 'ru/' },
  { width: 320, height: 700, folder: 'fr/' },
];
for (const { width, height, folder } of headingCases) {
  test(
    `/${folder} in 200% text at ${width}x${height}, each level's number stands on its heading's line, clear of the grid, within its board`,
    needing('largeText', ...(width < 447 ? ['narrow'] : [])),
    async () => {
      const { context, page } = await openInLargeText({ width, height }, folder);
      const clashes = await page.$$eval('.board', (boards) =>
        boards
          .map((board) => {
            const button = board.querySelector('.open');
            const text = document.createRange();
            text.selectNodeContents(button);
            const lines = new Set([...text.getClientRects()].map((r) => Math.round(r.top))).size;
            const words = text.getBoundingClientRect();
            const grid = board.querySelector('.grid').getBoundingClientRect();
            return {
              level: board.dataset.level,
              lines,
              clear: words.bottom <= grid.top && words.right <= grid.right,
              within: words.left >= grid.left && words.right <= Math.min(grid.right, innerWidth),
            };
          })
          .filter(({ lines, clear, within }) => lines !== 1 || !clear || !within),
      );
      assert.deepEqual(clashes, []);
      await context.close();
    },
  );
}

test(
  'in 200% text nothing scrolls sideways, from 320 to 414 px',
  needing('fontSizes', 'narrow'),
  async () => {
    for (const width of [320, 360, 375, 414]) {
      const { context, page } = await openAt({ width, height: 800 }, (opening) =>
        textSize(opening, 32),
      );
      await type(page, 'Zoë Belmont');
      const textPixels = () =>
        page.evaluate(() => getComputedStyle(document.documentElement).fontSize);
      assert.equal(await textPixels(), '32px');
      const widths = async () => page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok((await widths()) <= width, `${width} px: the page is ${await widths()} px wide`);
      await page.click('[data-level="1"] button');
      assert.ok(
        (await widths()) <= width,
        `${width} px, the large view: ${await widths()} px wide`,
      );
      const dialog = await boxOf(page, 'dialog#large');
      assert.ok(
        dialog.left >= 0 && dialog.right <= width,
        `${width} px: the large view at ${JSON.stringify(dialog)}`,
      );
      assert.equal(await textPixels(), '32px', `${width} px, the large view`);
      await page.press('Escape');
      // A capture beyond the viewport sets the text size back to the default:
      // the shot is of the viewport alone.
      if (width === 375)
        await page.chromium.screenshot({ path: path.join(shots, 'page-375-text-200.png') });
      await context.close();
    }
  },
);

test(
  "at phone width every control is at least 44 by 44 px, the large view's included",
  unless('narrow'),
  async () => {
    for (const width of [320, 375]) {
      const { context, page } = await openAt({ width, height: 800 });
      await type(page, 'Simon');
      // A board's button covers the whole board: its board is what a tap
      // meets. Each control is measured where the page shows it.
      const small = () =>
        page.evaluate(() => {
          const controls = [
            ...document.querySelectorAll('a[href], button, input, [tabindex]:not([tabindex="-1"])'),
          ].filter((e) => e.checkVisibility());
          return controls
            .map((e) => {
              const box = (
                e.classList.contains('open') ? e.closest('.board') : e
              ).getBoundingClientRect();
              return {
                what: e.id || e.textContent.trim() || e.tagName,
                width: box.width,
                height: box.height,
              };
            })
            .filter(({ width: w, height: h }) => w < 44 || h < 44);
        });
      assert.deepEqual(await small(), [], `${width} px`);
      assert.equal(await page.$$eval('#level-links a[href]', (links) => links.length), 15);
      await page.click('[data-level="2"] button');
      assert.deepEqual(await small(), [], `${width} px, the large view`);
      await page.press('Escape');
      await context.close();
    }
  },
);
