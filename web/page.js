// The page: as the player types, the name as the game reads it, the boards,
// the report to download and the address, all from the engine
// (passwords.js). Nothing here knows the name rule or the arithmetic; each
// feature is a module of its own, which owns its part of the page behind a
// few calls, and this one ties them together. Its own state is one object,
// made whole in run(): the field's text, the engine's latest answer, the
// boards drawn and the level that the address names. The large view keeps
// the level it shows, and address.js the level each name last reached.
import {
  addressOf,
  readAddress,
  recallLevel,
  recallName,
  rememberLevel,
  stateKeeper,
  titleFor,
} from './address.js';
import { buildBoards, buildLegend, buildLevelLinks, showIcon } from './boards.js';
import { setUpCheck } from './check.js';
import { setUpDownload } from './download.js';
import { setUpLanguages } from './languages.js';
import { setUpLargeView } from './large.js';
import { uncountedNote } from './note.js';
import { offerOffline } from './offline.js';
import { afterPaint, afterPaintOnce } from './paint.js';
import { say } from './messages.js';
import { openPasswords } from './passwords.js';
import { setUpSheet } from './sheet.js';
import { setUpTake } from './take.js';

const byId = (id) => document.getElementById(id);

// Says why the page cannot work, and takes away every control with it.
function fail(why) {
  document.querySelector('main').hidden = true;
  byId('large')?.remove();
  byId('alert').textContent = say('fail', { why });
}

function start() {
  if (typeof WebAssembly !== 'object') {
    fail(say('fail.noWebAssembly'));
    return;
  }
  const broken = () => fail(say('fail.engine'));
  // Until the boards are up, any error is the engine's; after that, only
  // one from the engine's own calls is. Any other goes to the console.
  window.addEventListener('error', broken);
  window.addEventListener('unhandledrejection', broken);
  const loaded = () => {
    window.removeEventListener('error', broken);
    window.removeEventListener('unhandledrejection', broken);
  };
  const guarded =
    (call) =>
    (...args) => {
      try {
        return call(...args);
      } catch (error) {
        broken();
        throw error;
      }
    };
  new Promise((resolve) => resolve(openPasswords()))
    .then((passwords) =>
      run({ ...passwords, read: guarded(passwords.read), check: guarded(passwords.check) }),
    )
    .then(loaded, broken);
}

// The same bytes, for two reports.
const same = (x, y) => x.length === y.length && x.every((byte, i) => byte === y[i]);

// Reads the field and shows what the engine makes of it. Only what changes
// is touched: a keystroke past the name's end changes nothing but the links.
function update(page) {
  const result = page.passwords.read(page.input.value);
  if (result === null) {
    byId('status').textContent = say('tooLong');
    return;
  }
  const before = page.latest;
  page.latest = result;
  markReached(page);
  const { shown } = result;
  page.levelLinks.forEach((link, n) => {
    link.href = addressOf({ name: page.input.value, level: n + 1 });
  });
  byId('status').textContent = '';
  if (
    before !== null &&
    before.shown === shown &&
    same(before.report, result.report) &&
    `${before.uncounted}|${before.cut}` === `${result.uncounted}|${result.cut}`
  )
    return;
  byId('as-read').textContent = shown === '' ? say('empty') : shown;
  byId('uncounted').replaceChildren(...uncountedNote(result));
  byId('for-name').textContent = shown === '' ? say('emptyName') : shown;
  document.title = titleFor(shown);
  fill(page);
  page.offerReport(result.report, shown, false);
}

// The level reached for the name read, marked as the step it is on its
// link and its board's button; `level`, when given, is that level now.
function markReached(page, level) {
  if (page.latest === null) return;
  if (level !== undefined) rememberLevel(page.latest.key, level);
  const reached = recallLevel(page.latest.key);
  const controls = (n) => [page.levelLinks[n - 1], page.boards[n - 1]?.button].filter(Boolean);
  for (let n = 1; n <= page.levelLinks.length; ++n) {
    for (const control of controls(n)) {
      if (n === reached) control.setAttribute('aria-current', 'step');
      else control.removeAttribute('aria-current');
    }
  }
}

// Every board drawn so far shows the latest icons.
function fill(page) {
  page.latest?.levels.forEach((icons, n) =>
    page.boards[n]?.cells.forEach((cell, i) => showIcon(cell, icons[i])),
  );
}

// Brings level `n`'s board into view, at the top or (`block` 'nearest')
// only as far as it takes to show it whole; `focus` moves the focus to it
// too.
function showLevel(page, n, focus, block = 'start') {
  const board = page.boards[n - 1];
  if (board === undefined) return;
  board.board.scrollIntoView({ block });
  if (focus) board.button.focus({ preventScroll: true });
}

// A keystroke is painted in the field first, at once; the boards and the
// check follow in the frame after, with every keystroke typed meanwhile.
// On a slow phone, typing keeps the pace of a plain field.
function listenToTyping(page) {
  let typedAt = null;
  const redraw = afterPaintOnce(() => {
    const begun = performance.now();
    update(page);
    page.check?.judge();
    // Keystroke to updated boards, and the page's own part of it, for the
    // benchmark and the tests.
    const done = performance.now();
    performance.measure('update', { start: typedAt, end: done });
    performance.measure('update-work', { start: begun, end: done });
    typedAt = null;
    page.keeper.soon();
  });
  page.input.addEventListener('input', (event) => {
    page.level = null;
    page.typed = page.input.value;
    typedAt ??= event.timeStamp;
    redraw();
  });
  // Enter ("Go" on a phone's keyboard) is done typing: the keyboard goes,
  // and the first board comes whole into view with the focus.
  page.input.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    showLevel(page, 1, true, 'nearest');
  });
}

// A level link, Back and Forward, or an address edited by hand: "#level=N"
// keeps the name; an address without a level, or with one the page does
// not have, is the top of the page, with the focus in the field. The page
// scrolls itself, history or not, and the large view gives way to the
// address.
function listenToAddress(page) {
  history.scrollRestoration = 'manual';
  window.addEventListener('hashchange', () => {
    const wanted = readAddress(location.hash);
    page.large.close();
    // An address with neither is the empty name's, as the page writes it; a
    // name from a link or from Back is not one the player typed, to
    // remember.
    const name = wanted.name ?? (wanted.level === null ? '' : page.input.value);
    if (name !== page.input.value) {
      page.input.value = name;
      update(page);
    }
    page.level = page.levelIn(wanted.level);
    if (page.level !== null) markReached(page, page.level);
    if (page.level === null) {
      window.scrollTo(0, 0);
      page.input.focus({ preventScroll: true });
    } else {
      showLevel(page, page.level, true);
    }
    page.keeper.now();
  });
  // The address of what was typed goes into its history entry before a
  // link makes a new one.
  byId('level-links').addEventListener('click', page.keeper.now);
}

// Runs each of `steps` in a task of its own, one after the other, so that
// none holds a slow phone up for long; resolves once the last has run, or
// rejects with the first error.
function inTurn(steps) {
  return steps.reduce(
    (done, step) => done.then(() => new Promise((resolve) => setTimeout(resolve)).then(step)),
    Promise.resolve(),
  );
}

// What comes after the first paint, a piece at a time: the report's file,
// the legend and the languages; the check; the large view's Copy, Share
// and Save image; and the rest of the boards, one by one.
function finish(page, firstRow) {
  const { passwords, input } = page;
  const boardSteps = Array.from({ length: passwords.levelCount - firstRow }, (_, i) => () => {
    const n = firstRow + 1 + i;
    page.boards.push(...buildBoards(byId('boards'), n, n, passwords.cellCount, page.large.open));
    fill(page);
  });
  return inTurn([
    () => {
      if (page.latest !== null) page.offerReport(page.latest.report, page.latest.shown, true);
      buildLegend(byId('legend'), passwords.icons);
      page.languages = setUpLanguages();
    },
    () => {
      page.check = setUpCheck(passwords, () => input.value, {
        kept: readAddress(location.hash).check,
        changed: page.keeper.soon,
      });
      page.large.onCheck((level) => page.check.take(page.latest.levels[level - 1]));
    },
    () =>
      setUpTake(page.large, () => {
        const level = page.large.level();
        return {
          level,
          typed: input.value,
          shown: page.latest.shown,
          icons: page.latest.levels[level - 1],
          text: page.latest.levelText(level),
        };
      }),
    ...boardSteps,
    () => {
      markReached(page);
      performance.mark('boards-drawn');
      if (page.level !== null) showLevel(page, page.level, false);
    },
  ]);
}

function run(passwords) {
  const { levelCount, cellCount } = passwords;
  document.documentElement.style.setProperty('--levels', String(levelCount));
  // The first row of boards is drawn before the first paint; the rest, the
  // legend and the check just after it: on a slow phone the first layout
  // of all of them is most of the time to the first paint. The boards'
  // space is kept meanwhile.
  const firstRow = Math.min(levelCount, 3);
  const page = {
    passwords,
    input: byId('name'),
    // The text the player last typed, to remember (null while the field
    // holds a name from the address), and the engine's answer for the
    // field's text.
    typed: '',
    latest: null,
    // The level that the address names, or null.
    level: null,
    levelLinks: buildLevelLinks(byId('level-links'), levelCount),
    boards: [],
    large: setUpLargeView({
      cellCount,
      levelCount,
      boardOf: (n) =>
        page.boards[n - 1] === undefined
          ? null
          : {
              shown: page.latest.shown,
              icons: page.latest.levels[n - 1],
              button: page.boards[n - 1].button,
            },
      // The address of what was typed goes into its own entry first.
      beforeEntry: () => page.keeper.now(),
      onShow: (n) => markReached(page, n),
    }),
    // The check's grid stays in the address until the check is set up.
    // Once the address has changed, the language links follow it.
    keeper: stateKeeper(
      () => ({
        name: page.input.value,
        level: page.level,
        typed: page.typed,
        check: page.check ? page.check.kept() : readAddress(location.hash).check,
      }),
      () => page.languages?.(),
    ),
    offerReport: setUpDownload(byId('download')),
    check: null,
    // follow() of the language list, once it is set up.
    languages: null,
    // A level the page has: 1 to levelCount, else null.
    levelIn: (n) => (n !== null && n >= 1 && n <= levelCount ? n : null),
  };
  page.boards.push(...buildBoards(byId('boards'), 1, firstRow, cellCount, page.large.open));
  listenToTyping(page);
  listenToAddress(page);
  byId('print').addEventListener('click', () => window.print());
  // Every board as one picture, its status beside Print's, where the page
  // says what it cannot read.
  setUpSheet(
    byId('sheet-image'),
    () => ({
      shown: page.latest.shown,
      levels: page.latest.levels,
      icons: passwords.icons,
      board: page.boards[0],
    }),
    (text) => {
      byId('status').textContent = text;
    },
  );

  // A name typed while the scripts were on their way is kept, and the
  // level of the address goes with the name it came with. A name from the
  // address is shown, but it is not the one the player typed: that one is
  // remembered still.
  const opened = readAddress(location.hash);
  page.typed = page.input.value;
  if (page.input.value === '') {
    page.input.value = opened.name ?? recallName();
    page.level = page.levelIn(opened.level);
    page.typed = opened.name === null ? page.input.value : null;
  }
  update(page);
  // Without a level of its own, the page opens at the one reached.
  page.level ??= page.levelIn(recallLevel(page.latest?.key));
  performance.mark('first-boards-drawn');
  // The address and the storage are written a moment after the first
  // paint, and the report's file made right after it.
  page.keeper.soon();
  return new Promise((resolve) => afterPaint(resolve)).then(() => finish(page, firstRow));
}

offerOffline();
start();
