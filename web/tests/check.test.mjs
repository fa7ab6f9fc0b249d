// The page's password check, served from 127.0.0.1:
// its verdicts against the console program's reports and a table of grids
// worked out by hand, its keyboard, its buttons, the way in from a board's
// large view, and how it looks and reads at phone width and in both schemes.
import {
  attributeOf,
  axeViolations,
  can,
  checkBoard,
  engine,
  focus,
  launch,
  openPage,
  shownGrids,
  startBoth,
  stopBoth,
  type,
  unless,
  until,
  waitForBoards,
} from './browser.mjs';
import { gridsOf, nativeReport } from './reports.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { foldersIn } from '../catalogues.mjs';

const shots = process.env.QUILLMAP_SHOTS ?? '.';

// The 15 grids of the report that the console program writes for `text`.
const nativeGrids = (text) => gridsOf(nativeReport(text));

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

// A page of its own, its check drawn; closed with its context.
async function openCheck(options = {}) {
  const context = await browser.newContext(options);
  const page = await openPage(context, `${server.origin}/`);
  await page.waitFor(() => document.querySelectorAll('#check button[data-cell]').length === 16);
  return { page, close: () => context.close() };
}

const cellsOf = (page) =>
  page.$$eval('#check button[data-cell]', (cells) => cells.map((c) => c.dataset.icon));

async function verdictOf(page) {
  return page.evaluate(() => {
    const v = document.getElementById('check-verdict');
    const faults = [...document.querySelectorAll('#check .fault')];
    const described = [...document.querySelectorAll('[aria-describedby="check-verdict"]')];
    if (described.length !== faults.length || faults.some((fault, i) => described[i] !== fault))
      throw new Error('the cells ringed are not the cells described by the verdict');
    return {
      level: v.dataset.verdictLevel,
      name: v.dataset.verdictName,
      yours: v.dataset.verdictYours ?? null,
      text: v.textContent,
      cells: faults.map((fault) => Number(fault.dataset.cell)),
    };
  });
}

// Sets the check's cells to the 16 letters of `grid` (' ' a blank) from the
// keyboard, each cell focused in turn.
async function setGrid(page, grid) {
  for (let k = 0; k < 16; ++k) {
    await focus(page, `#check [data-cell="${k}"]`);
    await page.press(grid[k] === ' ' ? 'Space' : grid[k]);
  }
  assert.deepEqual(
    await cellsOf(page),
    [...grid].map((c) => c.trim()),
  );
}

const asking = 'Set the grid you have, to see which level it opens.';

test('until a cell is set, the check asks for a grid: no reason and no cell marked', async () => {
  const { page, close } = await openCheck();
  assert.deepEqual(await verdictOf(page), {
    level: '',
    name: '',
    yours: null,
    cells: [],
    text: asking,
  });
  // The name is no cell: typing one still asks.
  await type(page, 'Simon');
  assert.deepEqual(await verdictOf(page), {
    level: '',
    name: '',
    yours: 'false',
    cells: [],
    text: asking,
  });
  // While cells are being set, no fault is named in one not set yet: a
  // cell set and set back to blank is the player's, row 2 column 1 not.
  for (let i = 0; i < 4; ++i) await page.click('#check [data-cell="0"]');
  assert.deepEqual(await cellsOf(page), Array(16).fill(''));
  assert.deepEqual(await verdictOf(page), {
    level: '',
    name: '',
    yours: 'false',
    cells: [],
    text: asking,
  });
  // Set, it is judged: the player's blank there is the fault.
  await focus(page, '#check [data-cell="4"]');
  await page.press('Space');
  assert.deepEqual(await verdictOf(page), {
    level: '',
    name: '',
    yours: 'false',
    cells: [4],
    text: 'Not a password: Row 2, column 1 is never blank.',
  });
  await close();
});

test('a board brought to the check gives its level, and a name whose report has the same grids', async () => {
  const { page, close } = await openCheck();
  for (const typed of ['Quill', 'Simonbelmont', '', 'zzzzzzzz', '1']) {
    await type(page, typed);
    const boards = (await shownGrids(page)).map(([, cells]) => cells);
    const names = new Set();
    for (let level = 1; level <= 15; ++level) {
      await checkBoard(page, level);
      assert.deepEqual(await cellsOf(page), boards[level - 1], `${typed} ${level}: cells`);
      const v = await verdictOf(page);
      assert.deepEqual(
        [v.level, v.yours, v.cells],
        [String(level), typed === '' ? null : 'true', []],
        `${typed} ${level}`,
      );
      assert.equal(
        v.text,
        typed === ''
          ? `Level ${level}, for the empty name.`
          : `This is your level ${level} password.`,
      );
      names.add(v.name);
    }
    assert.equal(names.size, 1, `${typed}: one name for every level`);
    const [name] = names;
    assert.deepEqual(nativeGrids(name), boards, `${typed}: the grids of the name ${name}`);
  }
  await close();
});

test("whether the grid is the typed name's own", async () => {
  const { page, close } = await openCheck();
  const level7 = nativeGrids('Quill')[6]
    .map((c) => c || ' ')
    .join('');
  await setGrid(page, level7);
  const cases = [
    { typed: 'Quill', yours: 'true' },
    { typed: 'LLIUQ', yours: 'true' },
    { typed: 'qUiLl', yours: 'true' },
    { typed: '  Quill0 Belmont', yours: 'true' },
    { typed: 'Quil', yours: 'false' },
    { typed: 'Quilt', yours: 'false' },
    { typed: '   ', yours: 'false' },
    { typed: '', yours: null },
  ];
  for (const c of cases) {
    await type(page, c.typed);
    const v = await verdictOf(page);
    assert.deepEqual([v.level, v.yours], ['7', c.yours], JSON.stringify(c.typed));
    assert.equal(
      v.text,
      c.yours === 'true'
        ? 'This is your level 7 password.'
        : `Level 7, for the name ${v.name}, or any name whose letters add up the same.` +
            (c.yours === 'false' ? ' It is not your level 7 password.' : ''),
    );
  }
  // A name from the address, as a level link or a shared address brings it.
  await page.evaluate(() => {
    location.hash = '#name=quill';
  });
  await page.waitFor(
    () => document.getElementById('check-verdict').dataset.verdictYours === 'true',
  );
  await close();
});

test('grids worked out by hand: their verdicts and the cell each reason names', async () => {
  const { page, close } = await openCheck();
  // The empty name's level 1 grid, then the same with one cell changed.
  const base = 'H  W' + 'A  H' + '    ' + ' H  ';
  const changed = (k, letter) => base.slice(0, k) + letter + base.slice(k + 1);
  assert.equal(
    base,
    nativeGrids('')[0]
      .map((c) => c || ' ')
      .join(''),
  );
  const cases = [
    { grid: base, level: '1', name: '', text: 'Level 1, for the empty name.' },
    // Row 1 column 4 an Axe: the sum 4 lower, as the name "3" makes it.
    {
      grid: changed(3, 'A'),
      level: '1',
      name: '3',
      text: 'Level 1, for the name 3, or any name whose letters add up the same.',
    },
    { grid: ' '.repeat(16), reason: 'Row 2, column 1 is never blank', cells: [4] },
    { grid: changed(1, 'A'), reason: 'Row 1, column 2 is blank in every password', cells: [1] },
    { grid: changed(4, 'H'), reason: 'Row 2, column 1 is never a Heart', cells: [4] },
    { grid: changed(7, 'A'), reason: 'Row 2, column 4 is never an Axe', cells: [7] },
    { grid: changed(14, 'W'), reason: 'Row 4, column 3 is never Holy Water', cells: [14] },
    // Level value 1; then level value 0 with the code sum 1.
    {
      grid: changed(5, 'A'),
      reason:
        'No level has these icons in row 2, column 2, row 3, column 4 and row 4, columns 1 and 3',
      cells: [5, 11, 12, 14],
    },
    {
      grid: 'H  A' + 'A  H' + ' H  ' + ' H  ',
      reason: 'No name gives this grid for level 1',
      cells: [],
    },
  ];
  for (const c of cases) {
    await setGrid(page, c.grid);
    const v = await verdictOf(page);
    if (c.reason === undefined) {
      assert.deepEqual(
        v,
        { level: c.level, name: c.name, yours: null, text: c.text, cells: [] },
        c.grid,
      );
    } else {
      assert.deepEqual(
        v,
        { level: '', name: '', yours: null, text: `Not a password: ${c.reason}.`, cells: c.cells },
        c.grid,
      );
      // Every reason one sentence, in the same style: a capital first, the
      // player's words ("value" is the engine's), no stop of its own.
      assert.match(c.reason, /^[A-Z][^.]*$/);
      assert.doesNotMatch(c.reason, /value/);
    }
  }
  assert.deepEqual(
    nativeGrids('3')[0],
    [...changed(3, 'A')].map((c) => c.trim()),
  );
  await close();
});

// The grid set is the page's state, in its address: a reload (a phone
// bringing the tab back) keeps it, a link carries it, Clear takes it out.
test('the grid set is kept in the address: a reload and a link bring it back', async () => {
  const { page, close } = await openCheck();
  await type(page, 'Simon');
  const level3 = nativeGrids('Simon')[2]
    .map((c) => c || ' ')
    .join('');
  await setGrid(page, level3);
  const carried = (at) =>
    at.evaluate(() => new URLSearchParams(location.hash.slice(1)).get('check') ?? '');
  await until(
    async () => (await carried(page)) === level3.replaceAll(' ', '-'),
    'the grid in the address',
  );
  const link = await page.evaluate(() => location.href);
  const restored = async (at, how) => {
    await at.waitFor(() => document.querySelectorAll('#check button[data-cell]').length === 16);
    assert.deepEqual(
      await cellsOf(at),
      [...level3].map((c) => c.trim()),
      how,
    );
    assert.equal((await verdictOf(at)).text, 'This is your level 3 password.', how);
  };
  await page.reload();
  await waitForBoards(page);
  await restored(page, 'reload');
  await page.click('#check-clear');
  await until(async () => (await carried(page)) === '', 'the grid gone from the address');
  await close();
  const other = await browser.newContext();
  await restored(await openPage(other, link), 'link');
  await other.close();
});

test('the keyboard: one tab stop, arrow keys, and keys that set a cell', async () => {
  const { page, close } = await openCheck();
  const focused = () =>
    page.evaluate(() => document.activeElement.dataset.cell ?? document.activeElement.id);
  await focus(page, '#print');
  // The pick of what a tap puts comes first: one tab stop, its choice.
  await page.press('Tab');
  assert.ok(await page.evaluate(() => document.activeElement.matches('#check-pick input:checked')));
  await page.press('Tab');
  assert.equal(await focused(), '0');
  await page.press('Tab');
  assert.equal(await focused(), 'check-clear');
  await page.press('Shift+Tab');
  assert.equal(await focused(), '0');

  const moves = [
    ['ArrowRight', '1'],
    ['ArrowDown', '5'],
    ['End', '7'],
    ['ArrowRight', '7'],
    ['ArrowDown', '11'],
    ['Home', '8'],
    ['ArrowLeft', '8'],
    ['ArrowUp', '4'],
    ['Control+End', '15'],
    ['ArrowDown', '15'],
    ['Control+Home', '0'],
    ['ArrowUp', '0'],
    ['ArrowDown', '4'],
  ];
  for (const [key, cell] of moves) {
    await page.press(key);
    assert.equal(await focused(), cell, key);
    assert.deepEqual(
      await page.$$eval('#check [tabindex="0"]', (found) => found.map((b) => b.dataset.cell)),
      [cell],
    );
  }

  const cell4 = () => attributeOf(page, '#check [data-cell="4"]', 'data-icon');
  const keys = [
    ['a', 'A'],
    ['W', 'W'],
    ['h', 'H'],
    ['Space', ''],
    ['Space', ''],
    ['A', 'A'],
    ['Delete', ''],
    ['H', 'H'],
    ['Backspace', ''],
    ['Enter', 'A'],
    ['Enter', 'W'],
    ['x', 'W'],
  ];
  for (const [key, icon] of keys) {
    await page.press(key);
    assert.equal(await cell4(), icon, key);
    assert.equal(await focused(), '4', key);
  }

  // A whole grid by keys and arrows, as a player types it.
  await page.click('#check-clear');
  await focus(page, '#check [data-cell="0"]');
  for (const row of ['H  W', 'A  H', '    ', ' H  ']) {
    for (const letter of row)
      await page.press(letter === ' ' ? 'Space' : letter).then(() => page.press('ArrowRight'));
    await page.press('Home');
    await page.press('ArrowDown');
  }
  assert.equal((await verdictOf(page)).text, 'Level 1, for the empty name.');
  await close();
});

test('a tap moves a cell on; Clear empties the grid', async () => {
  const { page, close } = await openCheck();
  const seen = [];
  for (let i = 0; i < 5; ++i) {
    await page.click('#check [data-cell="12"]');
    seen.push(await attributeOf(page, '#check [data-cell="12"]', 'data-icon'));
  }
  assert.deepEqual(seen, ['A', 'W', 'H', '', 'A']);
  assert.equal(
    await attributeOf(page, '#check [data-cell="12"]', 'aria-label'),
    'Row 4, column 1: Axe',
  );
  await checkBoard(page, 9);
  assert.notDeepEqual(await cellsOf(page), Array(16).fill(''));
  await page.click('#check-clear');
  assert.deepEqual(await cellsOf(page), Array(16).fill(''));
  // Cleared, it starts over and asks again.
  assert.deepEqual(await verdictOf(page), {
    level: '',
    name: '',
    yours: null,
    cells: [],
    text: asking,
  });
  await close();
});

test('a picked icon is what a tap puts; "Next icon" moves a cell on again; the keys stay as they are', async () => {
  const { page, close } = await openCheck();
  const picks = await page.$$eval('#check-pick input', (found) =>
    found.map((r) => [r.type, r.name, r.checked, r.labels[0].textContent.trim()]),
  );
  assert.deepEqual(picks, [
    ['radio', 'check-pick', true, 'Next icon'],
    ['radio', 'check-pick', false, 'Axe'],
    ['radio', 'check-pick', false, 'Holy Water'],
    ['radio', 'check-pick', false, 'Heart'],
    ['radio', 'check-pick', false, 'blank'],
  ]);
  const pickIcon = (name) =>
    page.$$eval(
      '#check-pick input',
      (found, n) => found.find((r) => r.labels[0].textContent.trim() === n).click(),
      name,
    );
  const cell = (k) => attributeOf(page, `#check [data-cell="${k}"]`, 'data-icon');

  // Simon's level 15, one tap for each icon with the icon picked first.
  const grid = nativeGrids('Simon')[14];
  const names = { A: 'Axe', W: 'Holy Water', H: 'Heart' };
  let taps = 0;
  for (const letter of ['A', 'W', 'H']) {
    await pickIcon(names[letter]);
    for (const [k, icon] of grid.entries()) {
      if (icon === letter) {
        await page.click(`#check [data-cell="${k}"]`);
        ++taps;
      }
    }
  }
  assert.deepEqual(await cellsOf(page), grid);
  assert.equal(taps, grid.filter((icon) => icon !== '').length);
  await type(page, 'Simon');
  assert.equal((await verdictOf(page)).text, 'This is your level 15 password.');

  // A tap again puts the same icon; the blank, picked, clears a cell.
  await pickIcon('Heart');
  await page.click('#check [data-cell="0"]');
  await page.click('#check [data-cell="0"]');
  assert.equal(await cell(0), 'H');
  await pickIcon('blank');
  await page.click('#check [data-cell="0"]');
  assert.equal(await cell(0), '');
  // The keyboard sets what its key says, whatever is picked.
  await focus(page, '#check [data-cell="0"]');
  await page.press('w');
  assert.equal(await cell(0), 'W');
  // The arrow keys move the pick, as in any radio group.
  await focus(page, '#check-pick input:checked');
  await page.press('ArrowLeft');
  assert.equal(
    await page.$eval('#check-pick input:checked', (r) => r.labels[0].textContent.trim()),
    'Heart',
  );
  await pickIcon('Next icon');
  const seen = [];
  for (let i = 0; i < 4; ++i) {
    await page.click('#check [data-cell="0"]');
    seen.push(await cell(0));
  }
  assert.deepEqual(seen, ['H', '', 'A', 'W']);
  await close();
});

test('the name that the verdict finds is a link that opens its passwords', async () => {
  const { page, close } = await openCheck();
  await type(page, 'Simon');
  const cases = [
    // The empty name's level 1 with row 1, column 4 an Axe: the name "3".
    { grid: 'H  A' + 'A  H' + '    ' + ' H  ', name: '3', text: 'the name 3', level: '1' },
    { grid: 'H  W' + 'A  H' + '    ' + ' H  ', name: '', text: 'the empty name', level: '1' },
  ];
  for (const c of cases) {
    await setGrid(page, c.grid);
    const link = await page.$eval('#check-verdict a', (a) => {
      const box = a.getBoundingClientRect();
      return {
        text: a.textContent,
        href: a.getAttribute('href'),
        big: box.width >= 44 && box.height >= 44,
      };
    });
    assert.deepEqual(link, {
      text: c.name || 'the empty name',
      href: `#name=${c.name}`,
      big: true,
    });
    assert.ok((await verdictOf(page)).text.includes(`for ${c.text}`));
    await page.click('#check-verdict a');
    await page.waitFor((name) => document.getElementById('name').value === name, c.name);
    assert.deepEqual(
      (await shownGrids(page)).map(([, cells]) => cells),
      nativeGrids(c.name),
      c.name,
    );
    const v = await verdictOf(page);
    assert.equal(v.level, c.level);
    if (c.name !== '') assert.equal(v.text, `This is your level ${c.level} password.`);
    assert.equal(
      await page.$$eval('#check-verdict a', (found) => found.length),
      c.name === '' ? 1 : 0,
    );
    await type(page, 'Simon');
  }
  await close();
});

test("from a board's large view to the check: focus, view, and no level marks outside the boards", async () => {
  const { page, close } = await openCheck({ width: 1280, height: 700 });
  await type(page, 'Simon');
  await checkBoard(page, 12);
  assert.equal(await page.evaluate(() => document.activeElement.closest('#check')?.id), 'check');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.cell), '0');
  const box = await page.evaluate(() => {
    const r = document.getElementById('check').getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, height: window.innerHeight };
  });
  // Its edge, that is, to within a pixel: the page scrolls by whole ones.
  assert.ok(
    box.top > -1 && box.top < box.height / 2,
    `the check is not in view: ${JSON.stringify(box)}`,
  );
  assert.equal((await verdictOf(page)).text, 'This is your level 12 password.');
  const marked = await page.$$eval('[data-level]', (found) =>
    found.map((e) => [
      e.dataset.level,
      e.classList.contains('board'),
      e.closest('#check, #large') === null,
    ]),
  );
  assert.deepEqual(
    marked,
    [...Array(15)].map((_, i) => [String(i + 1), true, true]),
  );
  await close();
});

test('axe-core finds no violations in the check, light and dark', async () => {
  for (const colorScheme of can('colorScheme') ? ['light', 'dark'] : ['light']) {
    const { page, close } = await openCheck({ colorScheme });
    for (const grid of ['H  W' + 'A  H' + '    ' + ' H  ', 'H  W' + 'A  A' + '    ' + ' H  ']) {
      await setGrid(page, grid);
      assert.deepEqual(await axeViolations(page, '#check'), [], colorScheme);
    }
    await close();
  }
});

const looks = [
  { look: 'light', options: {}, needs: [] },
  { look: 'dark', options: { colorScheme: 'dark' }, needs: ['colorScheme'] },
  { look: 'forced colours', options: { forcedColors: true }, needs: ['devtools'] },
];
for (const { look, options, needs } of looks) {
  const skip = ['narrow', ...needs].map(unless).find((o) => o.skip) ?? {};
  test(`at 375 px, ${look}, the check fits, with cells to tap`, skip, async () => {
    const { page, close } = await openCheck({ width: 375, height: 812, scale: 2, ...options });
    const shot = (what) =>
      page.screenshot(
        path.join(shots, `check-${what}${look === 'light' ? '' : `-${look.split(' ')[0]}`}.png`),
        '#check',
      );
    await type(page, 'Simon');
    await checkBoard(page, 7);
    await shot('section');
    await page.press('ArrowRight');
    await page.press('a');
    const sizes = await page.evaluate(() => ({
      scroll: document.documentElement.scrollWidth <= window.innerWidth,
      grid:
        document.getElementById('check-grid').getBoundingClientRect().right <= window.innerWidth,
      cells: [...document.querySelectorAll('#check button[data-cell]')]
        .map((b) => b.getBoundingClientRect())
        .every((r) => r.width >= 44 && r.height >= 44),
      ring: ['Style', 'Width'].map(
        (what) => getComputedStyle(document.querySelector('#check .fault'))[`borderTop${what}`],
      ),
      // Its edge one plain colour, against the page's: no checkerboard of
      // dashes over the page.
      colour: (() => {
        const fault = getComputedStyle(document.querySelector('#check .fault'));
        return (
          ['Top', 'Right', 'Bottom', 'Left'].every(
            (side) => fault[`border${side}Color`] === fault.borderTopColor,
          ) && fault.borderTopColor !== getComputedStyle(document.body).backgroundColor
        );
      })(),
      // The edge against the tile it rings, as WCAG's non-text contrast
      // asks: 3:1 at least (forced colours take the system's own).
      contrast: (() => {
        const luminance = (colour) => {
          const [r, g, b] = colour
            .match(/[\d.]+/g)
            .slice(0, 3)
            .map((v) => Number(v) / 255)
            .map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const fault = getComputedStyle(document.querySelector('#check .fault'));
        const [hi, lo] = [fault.borderTopColor, fault.backgroundColor]
          .map(luminance)
          .sort((x, y) => y - x);
        return (hi + 0.05) / (lo + 0.05);
      })(),
    }));
    const { contrast, ...rest } = sizes;
    assert.deepEqual(
      rest,
      { scroll: true, grid: true, cells: true, ring: ['solid', '4px'], colour: true },
      look,
    );
    if (!options.forcedColors)
      assert.ok(
        contrast >= 3,
        `${look}: the fault's edge keeps ${contrast.toFixed(2)}:1 against its tile`,
      );
    await shot('fault');
    await close();
  });
}

// From an empty field, the name the verdict finds is followed, then Back:
// the field is empty again, and the bare address brings back no name.
test('a name link followed from the verdict is undone by Back, and not remembered as typed', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  await page.waitFor(() => document.querySelectorAll('#check button[data-cell]').length === 16);
  await setGrid(page, 'H  A' + 'A  H' + '    ' + ' H  ');
  await page.click('#check-verdict a');
  await page.waitFor(() => document.getElementById('name').value === '3');
  await page.waitFor(() => performance.getEntriesByName('state-kept').length > 0);
  await page.evaluate(() => history.back());
  await page.waitFor(() => document.getElementById('name').value === '');
  assert.deepEqual(
    (await shownGrids(page)).map(([, cells]) => cells),
    nativeGrids(''),
  );
  const again = await openPage(context, `${server.origin}/`);
  assert.equal(await again.evaluate(() => document.getElementById('name').value), '');
  await context.close();
});

// Phones turned, and upright with the keyboard up: the check scrolled to its
// row of icons shows that row, the whole grid and the verdict; side by side
// where the screen is wide.
for (const { width, height } of [
  { width: 667, height: 375 },
  { width: 844, height: 390 },
  { width: 375, height: 407 },
]) {
  test(
    `at ${width}x${height} the row of icons, the grid and the verdict are on one screen`,
    width < 447 ? unless('narrow') : {},
    async () => {
      const { page, close } = await openCheck({ width, height });
      await setGrid(page, 'H  A' + 'A  H' + '    ' + ' H  ');
      const seen = await page.evaluate(() => {
        document.getElementById('check-pick').scrollIntoView({ block: 'start' });
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return { pick: box('check-pick'), grid: box('check-grid'), verdict: box('check-verdict') };
      });
      // Within a pixel: scrolled to a fraction of one.
      const whole = (b) => b.top > -1 && b.left >= 0 && b.bottom < height + 1 && b.right <= width;
      assert.ok(Object.values(seen).every(whole), JSON.stringify(seen));
      if (width > height)
        assert.ok(seen.verdict.left >= seen.grid.right, `beside the grid: ${JSON.stringify(seen)}`);
      await page.screenshot(path.join(shots, `check-${width}x${height}.png`));
      await close();
    },
  );
}

// A turned phone in 200% text, in every language: every control of the
// check on the screen, nothing sideways, the verdict at least 100 px wide
// and beside the grid; Chromium sets the text size for the page, Firefox
// for a browser of its own.
let largeTextBrowser = null;
after(() => largeTextBrowser?.close());
const checkLanguages = foldersIn(process.env.QUILLMAP_MESSAGES);
for (const [width, height] of [
  [667, 375],
  [568, 320],
]) {
  test(
    `at ${width}x${height} in 200% text the check's controls are on the screen, its verdict beside the grid`,
    unless('largeText'),
    async () => {
      for (const folder of checkLanguages) {
        let context;
        let page;
        if (engine === 'firefox') {
          largeTextBrowser ??= await launch({ textSize: 32 });
          context = await largeTextBrowser.newContext({ width, height });
          page = await openPage(context, `${server.origin}/${folder}`);
        } else {
          context = await browser.newContext({ width, height });
          page = await context.newPage();
          await page.cdp.send('Page.setFontSizes', { fontSizes: { standard: 32, fixed: 26 } });
          await page.goto(`${server.origin}/${folder}`);
          await waitForBoards(page);
        }
        assert.equal(
          await page.evaluate(() => getComputedStyle(document.documentElement).fontSize),
          '32px',
        );
        await page.waitFor(
          () => document.querySelectorAll('#check button[data-cell]').length === 16,
        );
        await setGrid(page, 'H  A' + 'A  H' + '    ' + ' H  ');
        const seen = await page.evaluate(() => {
          document.getElementById('check-pick').scrollIntoView({ block: 'start' });
          const box = (e) => e.getBoundingClientRect();
          const controls = [
            ...document.querySelectorAll('#check button, #check input, #check a'),
          ].filter((e) => e.checkVisibility());
          return {
            off: controls
              .map((e) => ({
                what: e.id || e.dataset.cell || e.value || e.textContent,
                box: box(e),
              }))
              .filter(({ box: b }) => b.left < 0 || b.right > innerWidth)
              .map(({ what, box: b }) => `${what} at ${b.left} to ${b.right}`),
            sideways: document.documentElement.scrollWidth > innerWidth,
            verdict: box(document.getElementById('check-verdict')).toJSON(),
            grid: box(document.getElementById('check-grid')).toJSON(),
          };
        });
        const where = `/${folder}: ${JSON.stringify(seen)}`;
        assert.deepEqual([seen.off, seen.sideways], [[], false], where);
        assert.ok(seen.verdict.width >= 100 && seen.verdict.left >= seen.grid.right, where);
        // The viewport alone: a capture of the whole page sets Chromium's text
        // size back to the default.
        if (folder === '' || folder === 'ru/')
          await page.chromium.screenshot({
            path: path.join(
              shots,
              `check-${folder.replace('/', '') || 'en'}-${width}x${height}-text-200.png`,
            ),
          });
        await context.close();
      }
    },
  );
}
