// One board large: each board is a control that the keyboard reaches; it
// opens in a dialog with its level, the name and big cells, and closes back
// to the board that opened it.
import {
  can,
  closingLarge,
  engine,
  focus,
  launch,
  openPage,
  serve,
  shownGrids,
  textOf,
  type,
  unless,
  waitForBoards,
} from './browser.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { foldersIn } from '../catalogues.mjs';

let browser;
let server;
let context;
let page;
before(async () => {
  browser = await launch();
  server = await serve();
  context = await browser.newContext({ width: 375, height: 812 });
  page = await openPage(context, `${server.origin}/`);
  await type(page, 'Simonbelmont');
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

const needing = (...what) => what.map(unless).find((options) => options.skip) ?? {};

const focusedLevel = () =>
  page.evaluate(() => document.activeElement.closest('[data-level]')?.dataset.level);

const ways = [
  { open: 'a tap on the grid', close: 'Escape', level: 7 },
  { open: 'Enter on the board', close: 'the close button', level: 12 },
  { open: 'Space on the board', close: 'a tap beside it', level: 1 },
];
for (const way of ways) {
  test(`${way.open} opens it large; ${way.close} closes it and the focus goes back`, async () => {
    const board = `[data-level="${way.level}"]`;
    if (way.open === 'a tap on the grid') {
      // The board's button lies over its grid: the tap reaches it there.
      const [x, y] = await page.$eval(`${board} .grid`, (grid) => {
        grid.scrollIntoView({ block: 'nearest' });
        const box = grid.getBoundingClientRect();
        return [box.x + box.width / 2, box.y + box.height / 2];
      });
      await page.mouse(x, y);
    } else {
      await focus(page, `${board} button`);
      await page.press(way.open === 'Enter on the board' ? 'Enter' : 'Space');
    }
    assert.ok(await page.$eval('dialog#large', (d) => d.open && d.matches(':modal')));
    assert.equal(await textOf(page, 'dialog#large h2'), `Level ${way.level}`);
    // The focus on the title, never on an action; the grid named by it.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'large-title');
    assert.equal(
      await page.$eval(
        'dialog#large [role="table"]',
        (grid) => document.getElementById(grid.getAttribute('aria-labelledby')).textContent,
      ),
      `Level ${way.level}`,
    );
    assert.equal(await textOf(page, '#large-name'), 'Simonbel');
    const large = await page.$$eval('dialog#large [data-icon]', (found) =>
      found.map((c) => c.dataset.icon),
    );
    const grids = await shownGrids(page);
    assert.deepEqual(large, grids[way.level - 1][1]);
    const sizes = await page.$$eval('dialog#large [data-icon]', (found) =>
      found.map((c) => Math.min(c.getBoundingClientRect().width, c.getBoundingClientRect().height)),
    );
    assert.ok(Math.min(...sizes) >= 64, `cells of ${Math.min(...sizes)} px at 375 px`);

    await closingLarge(page, () => {
      if (way.close === 'Escape') return page.press('Escape');
      if (way.close === 'the close button') return page.click('#large-close');
      return page.mouse(5, 5);
    });
    assert.ok(!(await page.$eval('dialog#large', (d) => d.open)));
    assert.equal(await focusedLevel(), String(way.level));
  });
}

test('the keyboard reaches every board, in order', async () => {
  await focus(page, 'input#name');
  const reached = [];
  for (let i = 0; i < 60 && reached.length < 15; ++i) {
    await page.press('Tab');
    const level = await focusedLevel();
    if (level !== undefined && !reached.includes(level)) reached.push(level);
  }
  assert.deepEqual(
    reached,
    [...Array(15)].map((_, i) => String(i + 1)),
  );
});

test("data-level belongs to the 15 boards alone; the large view's cells carry data-icon", async () => {
  assert.deepEqual(
    await page.$$eval('[data-level]', (found) => found.map((e) => e.className)),
    Array(15).fill('board'),
  );
  await page.click('[data-level="3"] button');
  assert.equal(await page.$$eval('dialog [data-icon]', (found) => found.length), 16);
  assert.equal(
    await page.$$eval('dialog [data-level], dialog[data-level]', (found) => found.length),
    0,
  );
  assert.equal(await page.$$eval('[data-level]', (found) => found.length), 15);
  await page.press('Escape');
});

test("each board's table is named by its level", async () => {
  assert.deepEqual(
    await page.$$eval('[data-level] [role="table"]', (grids) =>
      grids.map((g) => g.getAttribute('aria-label')),
    ),
    [...Array(15)].map((_, i) => `Level ${i + 1}`),
  );
});

test('Enter right after it opens leaves it open: the focus is on no action', async () => {
  await page.click('[data-level="5"] button');
  await page.press('Enter');
  await page.press('Space');
  assert.ok(await page.$eval('dialog#large', (d) => d.open));
  assert.equal(
    await page.evaluate(() => document.getElementById('check-verdict').dataset.verdictLevel),
    '',
  );
  await page.press('Escape');
});

test('"Go to level" comes before the boards, the first stops after the field, in rows in order', async () => {
  // A page of its own: on the shared one, the focus that follows the last
  // closing of the large view can land after the click below.
  const own = await browser.newContext({ width: 375, height: 812 });
  const at = await openPage(own, `${server.origin}/`);
  await type(at, 'Simonbelmont');
  // A real click: WebKit starts the Tab order from where a person last
  // clicked, not from a script's focus.
  await at.click('input#name');
  const stops = [];
  for (let i = 0; i < 16; ++i) {
    await at.press('Tab');
    stops.push(
      await at.evaluate(() => {
        const e = document.activeElement;
        return e.closest('#level-links')
          ? `link ${e.textContent.replace('Level ', '')}`
          : e.closest('[data-level]')
            ? 'board'
            : e.id;
      }),
    );
  }
  assert.deepEqual(stops, [...[...Array(15)].map((_, i) => `link ${i + 1}`), 'board']);
  // Row by row, each from the left.
  const places = await at.$$eval('#level-links a', (links) =>
    links.map((a) => {
      const box = a.getBoundingClientRect();
      return [Math.round(box.top), Math.round(box.left)];
    }),
  );
  const reading = [...places].sort(([t1, l1], [t2, l2]) => t1 - t2 || l1 - l2);
  assert.deepEqual(places, reading, 'the links in reading order');
  assert.ok(new Set(places.map(([top]) => top)).size > 1, 'in rows');
  assert.ok(
    await at.evaluate(
      () =>
        document.getElementById('level-links').getBoundingClientRect().bottom <
        document.getElementById('boards').getBoundingClientRect().top,
    ),
  );
  await own.close();
});

// In every orientation the large grid is at least 1.25 times the page's
// board, and it and every button are whole on the screen, with no scroll;
// on a turned screen the title and the buttons stand beside it.
const screens = [
  { width: 320, height: 568 },
  { width: 375, height: 407 },
  { width: 375, height: 812 },
  { width: 667, height: 375 },
  { width: 568, height: 320 },
  { width: 1280, height: 720 },
  { width: 1920, height: 1080 },
];
for (const { width, height } of screens) {
  test(
    `at ${width}x${height} the large view is larger than the board, and whole`,
    width < 447 ? unless('narrow') : {},
    async () => {
      const own = await browser.newContext({ width, height });
      const at = await openPage(own, `${server.origin}/#name=Simon`);
      const board = await at.$eval(
        '[data-level="1"] .grid',
        (g) => g.getBoundingClientRect().width,
      );
      await at.click('[data-level="1"] button');
      const seen = await at.evaluate(() => {
        const box = (e) => e.getBoundingClientRect().toJSON();
        const dialog = document.getElementById('large');
        return {
          grid: box(dialog.querySelector('.large-grid')),
          dialog: box(dialog),
          others: [...dialog.querySelectorAll('h2, p, button')].map(box),
          scrolled: dialog.scrollHeight > dialog.clientHeight,
        };
      });
      const whole = (b) => b.top >= 0 && b.left >= 0 && b.bottom <= height && b.right <= width;
      assert.ok(
        seen.grid.width >= 1.25 * board,
        `the large grid ${seen.grid.width} px, the board ${board} px`,
      );
      assert.ok(whole(seen.grid) && whole(seen.dialog), JSON.stringify(seen));
      assert.ok(
        seen.others.every(whole) && !seen.scrolled,
        `all of it on the screen: ${JSON.stringify(seen)}`,
      );
      if (width > height)
        assert.ok(
          seen.others.every((b) => b.left >= seen.grid.right),
          `beside the grid: ${JSON.stringify(seen)}`,
        );
      // No wider than its grid and its buttons: its padding beyond them.
      const right = Math.max(...seen.others.map((b) => b.right));
      assert.ok(
        seen.dialog.right - right <= 40,
        `the view's width around its grid and buttons: ${JSON.stringify(seen)}`,
      );
      await at.press('Escape');
      await own.close();
    },
  );
}

// A page of its own at `width` by `height` in a default text size of
// `textSize` pixels, as a player's large text setting makes it: Chromium
// sets it for the page, Firefox for a browser of its own (one per size).
const largeTextBrowsers = new Map();
after(() => Promise.all([...largeTextBrowsers.values()].map((b) => b.close())));
async function openInText(textSize, { width, height }, url) {
  let context;
  let at;
  if (engine === 'firefox') {
    if (!largeTextBrowsers.has(textSize))
      largeTextBrowsers.set(textSize, await launch({ textSize }));
    context = await largeTextBrowsers.get(textSize).newContext({ width, height });
    at = await openPage(context, url);
  } else {
    context = await browser.newContext({ width, height });
    at = await context.newPage();
    if (textSize !== 16)
      await at.cdp.send('Page.setFontSizes', {
        fontSizes: { standard: textSize, fixed: Math.round((textSize * 13) / 16) },
      });
    await at.goto(url);
    await waitForBoards(at);
  }
  assert.equal(
    await at.evaluate(() => getComputedStyle(document.documentElement).fontSize),
    `${textSize}px`,
  );
  return { context, at };
}

// What the large view of `level` shows: its grid's box, the board's on the
// page, the parts that run out of the view's padding box or the screen, the
// steps' sizes and the gap between "Name:" and the name (null where the name
// is on a line of its own or follows the label with no blank).
async function largeViewOf(at, level) {
  const board = await at.$eval(
    `[data-level="${level}"] .grid`,
    (g) => g.getBoundingClientRect().width,
  );
  await at.click(`[data-level="${level}"] button`);
  const seen = await at.evaluate(() => {
    const dialog = document.getElementById('large');
    const box = dialog.getBoundingClientRect();
    const style = getComputedStyle(dialog);
    const inside = {
      left: box.left + parseFloat(style.borderLeftWidth),
      right: box.right - parseFloat(style.borderRightWidth),
    };
    const out = [...dialog.querySelectorAll('h2, p, button, .large-grid')]
      .filter((e) => e.checkVisibility())
      .map((e) => ({ what: e.id || e.textContent.trim(), box: e.getBoundingClientRect() }))
      .filter(
        ({ box: b }) =>
          b.left < inside.left - 0.5 || b.right > inside.right + 0.5 || b.right > innerWidth,
      )
      .map(({ what, box: b }) => `${what} at ${Math.round(b.left)} to ${Math.round(b.right)}`);
    const grid = dialog.querySelector('.large-grid').getBoundingClientRect();
    // The label's last letter, and whether a blank follows it (none in
    // Japanese, whose colon holds its own space).
    const name = document.getElementById('large-name');
    const text = name.previousSibling;
    const letters = text.data.trimEnd().length;
    const label = document.createRange();
    label.setStart(text, letters - 1);
    label.setEnd(text, letters);
    const labelBox = label.getBoundingClientRect();
    const nameBox = name.getClientRects()[0];
    const blank = text.data.length > letters;
    return {
      grid: grid.width,
      gridWhole:
        grid.top >= 0 && grid.left >= 0 && grid.bottom <= innerHeight && grid.right <= innerWidth,
      out,
      sideways: document.documentElement.scrollWidth > innerWidth,
      steps: ['large-previous', 'large-next']
        .map((id) => document.getElementById(id).getBoundingClientRect())
        .map((b) => Math.min(b.width, b.height)),
      nameGap: nameBox.top >= labelBox.bottom - 1 || !blank ? null : nameBox.left - labelBox.right,
    };
  });
  return { board, ...seen };
}

// In large text on the turned and short phones, and at 844x390: the large
// grid at least 1.25 times its board on the page, whole on the screen,
// nothing out of the view nor of the screen; the steps 44 px square, and
// "Name:" a space from the name.
const largeTextScreens = [
  [667, 375],
  [568, 320],
  [375, 407],
  [844, 390],
  [320, 568],
].flatMap(([width, height]) => [24, 32].map((textSize) => ({ width, height, textSize })));
for (const { width, height, textSize } of largeTextScreens) {
  test(
    `at ${width}x${height} in ${(textSize * 100) / 16}% text the large grid is larger than the board, and the view holds its content`,
    needing(...(width < 447 ? ['narrow'] : []), 'largeText'),
    async () => {
      const { context, at } = await openInText(
        textSize,
        { width, height },
        `${server.origin}/#name=Simon`,
      );
      const seen = await largeViewOf(at, 10);
      assert.ok(
        seen.grid >= 1.25 * seen.board,
        `the large grid ${seen.grid} px, the board ${seen.board} px`,
      );
      assert.ok(seen.gridWhole, 'the large grid whole on the screen');
      assert.deepEqual([seen.out, seen.sideways], [[], false], 'all of it in the view');
      assert.ok(Math.min(...seen.steps) >= 44, `the steps ${seen.steps} px`);
      assert.ok(
        seen.nameGap === null || seen.nameGap >= 2,
        `"Name:" ${seen.nameGap} px from the name`,
      );
      // Turned, the column beside the grid scrolls to Close, and the grid
      // stays whole beside it.
      if (width > height) {
        const end = await at.evaluate(() => {
          const dialog = document.getElementById('large');
          dialog.scrollTop = dialog.scrollHeight;
          const whole = (b) =>
            b.top >= 0 && b.left >= 0 && b.bottom <= innerHeight && b.right <= innerWidth;
          return ['.large-grid', '#large-close'].map((selector) =>
            whole(dialog.querySelector(selector).getBoundingClientRect()),
          );
        });
        assert.deepEqual(end, [true, true], 'scrolled to its end, the grid and Close');
      }
      await context.close();
    },
  );
}

// The narrowest phone in 200% text, in each language: the title wraps, the
// buttons under the grid, all of it inside the view. And on every screen,
// in normal text, each language's "Name:" keeps its space before the name.
const languages = foldersIn(process.env.QUILLMAP_MESSAGES);
for (const folder of languages) {
  test(
    `/${folder} at 320x568 in 200% text the large view holds its content`,
    needing('narrow', 'largeText'),
    async () => {
      const { context, at } = await openInText(
        32,
        { width: 320, height: 568 },
        `${server.origin}/${folder}#name=Simon`,
      );
      const seen = await largeViewOf(at, 10);
      assert.deepEqual([seen.out, seen.sideways], [[], false], 'all of it in the view');
      assert.ok(
        seen.steps.every((size) => size >= 44),
        `the steps ${seen.steps} px`,
      );
      assert.ok(
        seen.nameGap === null || seen.nameGap >= 2,
        `"Name:" ${seen.nameGap} px from the name`,
      );
      await context.close();
    },
  );
  test(`/${folder} on every screen the large view's name keeps its space, the steps at 44 px`, async () => {
    for (const [width, height] of [
      [375, 407],
      [320, 568],
      [375, 812],
      [667, 375],
      [568, 320],
      [1280, 720],
    ]) {
      if (width < 447 && !can('narrow')) continue;
      const { context, at } = await openInText(
        16,
        { width, height },
        `${server.origin}/${folder}#name=Simon`,
      );
      const seen = await largeViewOf(at, 10);
      assert.ok(
        seen.nameGap === null || seen.nameGap >= 2,
        `${width}x${height}: "Name:" ${seen.nameGap} px from the name`,
      );
      assert.ok(
        seen.steps.every((size) => size >= 44),
        `${width}x${height}: the steps ${seen.steps} px`,
      );
      assert.deepEqual(seen.out, [], `${width}x${height}`);
      await context.close();
    }
  });
}

// The keyboard's way through the levels, in the view's one history entry:
// none before level 1, none after 15.
test('the arrow keys, PageUp and PageDown go through the levels', async () => {
  const own = await browser.newContext({ width: 1280, height: 720 });
  const at = await openPage(own, `${server.origin}/#name=Simon`);
  const title = () => textOf(at, '#large-title');
  await at.click('[data-level="2"] button');
  const entries = await at.evaluate(() => history.length);
  const keys = [
    ['ArrowRight', 3],
    ['PageDown', 4],
    ['ArrowLeft', 3],
    ['PageUp', 2],
    ['PageUp', 1],
    ['ArrowLeft', 1],
  ];
  for (const [key, level] of keys) {
    await at.press(key);
    assert.equal(await title(), `Level ${level}`, key);
  }
  for (let level = 2; level <= 15; ++level) await at.press('PageDown');
  await at.press('ArrowRight');
  assert.equal(await title(), 'Level 15');
  assert.equal(await at.evaluate(() => history.length), entries);
  await closingLarge(at, () => at.press('Escape'));
  assert.equal(
    await at.evaluate(() => document.activeElement.closest('[data-level]')?.dataset.level),
    '15',
  );
  await own.close();
});

// A finger's: drawn to the left, the next level, as a page turns; to the
// right, the one before; a move mostly up or down, none.
test('a sideways swipe goes through the levels', unless('touch'), async () => {
  const own = await browser.newContext({ width: 1280, height: 720 });
  const at = await openPage(own, `${server.origin}/#name=Simon`);
  await at.click('[data-level="2"] button');
  const [x, y, width] = await at.$eval('#large .large-grid', (grid) => {
    const box = grid.getBoundingClientRect();
    return [box.x + box.width / 2, box.y + box.height / 2, box.width];
  });
  const swipes = [
    [width / 3, -width / 3, 0, 3],
    [width / 3, -width / 3, 0, 4],
    [-width / 3, width / 3, 0, 3],
    [0, 30, 90, 3],
  ];
  for (const [from, to, down, level] of swipes) {
    await at.swipe(x + from, y, x + to, y + down);
    assert.equal(
      await textOf(at, '#large-title'),
      `Level ${level}`,
      `a swipe from ${from} to ${to}, ${down} down`,
    );
  }
  await own.close();
});

// On a page opened afresh, as from a bookmark: Back from the view closes it
// and stays on the page, its focus on the board; Forward opens it again;
// closed by its button, it takes its history entry back.
test('opening a board large adds a history entry: Back closes it and never leaves the page', async () => {
  const own = await browser.newContext({ width: 1280, height: 720 });
  const at = await openPage(own, `${server.origin}/#name=Simon`);
  const address = await at.evaluate(() => location.href);
  const entries = await at.evaluate(() => history.length);
  const isOpen = () => at.evaluate(() => document.getElementById('large').open);
  await at.click('[data-level="2"] button');
  assert.deepEqual([await isOpen(), await at.evaluate(() => history.length)], [true, entries + 1]);
  await closingLarge(at, () => at.evaluate(() => history.back()));
  assert.equal(await at.evaluate(() => location.href), address);
  assert.equal(
    await at.evaluate(() => document.activeElement.closest('[data-level]')?.dataset.level),
    '2',
  );
  await at.evaluate(() => history.forward());
  await at.waitFor(() => document.getElementById('large').open);
  assert.equal(await textOf(at, '#large-title'), 'Level 2');
  await at.click('#large-close');
  await at.waitFor(
    () => history.state?.large === undefined && !document.getElementById('large').open,
  );
  assert.equal(await at.evaluate(() => location.href), address);
  await own.close();
});

// The view's own way through the levels: one history entry for them all.
test('Previous and Next go through the levels in the view; none before level 1, none after 15', async () => {
  const own = await browser.newContext({ width: 1280, height: 720 });
  const at = await openPage(own, `${server.origin}/#name=Simon`);
  const grids = Object.fromEntries(await shownGrids(at));
  const shown = () =>
    at.evaluate(() => ({
      title: document.getElementById('large-title').textContent,
      cells: [...document.querySelectorAll('#large [data-icon]')].map((c) => c.dataset.icon),
      previous: document
        .getElementById('large-previous')
        .checkVisibility({ visibilityProperty: true }),
      next: document.getElementById('large-next').checkVisibility({ visibilityProperty: true }),
    }));
  await at.click('[data-level="2"] button');
  const entries = await at.evaluate(() => history.length);
  await at.click('#large-previous');
  assert.deepEqual(await shown(), {
    title: 'Level 1',
    cells: grids['1'],
    previous: false,
    next: true,
  });
  assert.equal(await at.evaluate(() => document.activeElement.id), 'large-next');
  for (let level = 2; level <= 15; ++level) {
    await at.click('#large-next');
    assert.deepEqual(
      await shown(),
      { title: `Level ${level}`, cells: grids[String(level)], previous: true, next: level < 15 },
      `level ${level}`,
    );
  }
  assert.equal(await at.evaluate(() => document.activeElement.id), 'large-previous');
  assert.equal(await at.evaluate(() => history.length), entries);
  await closingLarge(at, () => at.evaluate(() => history.back()));
  assert.equal(
    await at.evaluate(() => document.activeElement.closest('[data-level]')?.dataset.level),
    '15',
  );
  await own.close();
});
