// The page: as the player types, the name as the game reads it, the boards,
// the report to download and the address, all from the engine
// (passwords.js). Nothing here knows the name rule or the arithmetic.
'use strict';

// Says why the page cannot work, and takes away every control with it.
function fail(why) {
  document.querySelector('main').hidden = true;
  document.getElementById('large')?.remove();
  document.getElementById('alert').textContent =
    `${why} Reload the page, or try another browser; the console program quillmap works out the same passwords.`;
}

function start() {
  if (typeof WebAssembly !== 'object') {
    fail('This page needs WebAssembly to work out the passwords, and this browser does not offer it.');
    return;
  }
  const broken = () => fail('The passwords cannot be worked out here: the page\'s engine did not load or failed.');
  // Until the boards are up, any error is the engine's; after that, only
  // one from the engine's own calls is. Any other goes to the console.
  window.addEventListener('error', broken);
  window.addEventListener('unhandledrejection', broken);
  const loaded = () => {
    window.removeEventListener('error', broken);
    window.removeEventListener('unhandledrejection', broken);
  };
  const guarded = (call) => (...args) => {
    try {
      return call(...args);
    } catch (error) {
      broken();
      throw error;
    }
  };
  new Promise((resolve) => resolve(openPasswords()))
    .then((passwords) => run({ ...passwords, read: guarded(passwords.read), check: guarded(passwords.check) }))
    .then(loaded, broken);
}

// Runs `then` once the page has been painted: a task after the next frame,
// or a moment later where frames wait (a page out of sight).
function afterPaint(then) {
  let done = false;
  const once = () => {
    if (!done) {
      done = true;
      then();
    }
  };
  requestAnimationFrame(() => setTimeout(once));
  setTimeout(once, 250);
}

// `then`, once after the next paint however often it is asked for before
// that.
function afterPaintOnce(then) {
  let asked = false;
  return () => {
    if (asked)
      return;
    asked = true;
    afterPaint(() => {
      asked = false;
      then();
    });
  };
}

// A character as the notes name it: in quotes, a combining mark on a dotted
// circle; by its code, one that shows nothing (a joiner, a direction mark, a
// space of another kind).
function characterName(character) {
  if (/^\p{M}/u.test(character))
    return `“\u25CC${character}”`;
  if (/^[\p{C}\p{Z}]/u.test(character))
    return `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
  return `“${character}”`;
}

// What the page says of the characters of the name read that give no code:
// its nodes, each name isolated (<bdi>) so that right-to-left letters keep
// the list in order.
function uncountedNote({ uncounted, cut }) {
  const isolated = (character) => element('bdi', '', characterName(character));
  const nodes = [];
  if (uncounted.length > 0) {
    for (const part of new Intl.ListFormat('en').formatToParts(uncounted))
      nodes.push(part.type === 'element' ? isolated(part.value) : part.value);
    nodes.push(uncounted.length > 1 ? ' count for nothing.' : ' counts for nothing.');
  }
  if (cut)
    nodes.push(nodes.length > 0 ? ' ' : '', isolated(cut), ' does not fit whole and counts for nothing.');
  return nodes;
}

function run(passwords) {
  const { levelCount, cellCount, icons } = passwords;
  const input = document.getElementById('name');
  const asRead = document.getElementById('as-read');
  const forName = document.getElementById('for-name');
  const uncounted = document.getElementById('uncounted');
  const download = document.getElementById('download');
  const status = document.getElementById('status');

  const root = document.documentElement.style;
  root.setProperty('--levels', String(levelCount));
  const levelLinks = buildLevelLinks(document.getElementById('level-links'), levelCount);

  const large = setUpLargeView(cellCount);
  let latest = null;
  // The first row of boards is drawn before the first paint; the rest, the
  // legend and the check just after it: on a slow phone the first layout
  // of all of them is most of the time to the first paint. The boards'
  // space is kept meanwhile.
  const container = document.getElementById('boards');
  // The level in the large view, for its Copy, Share and Save image.
  let largeLevel = 1;
  const openBoard = (n) => {
    largeLevel = n;
    large.open(n, latest.shown, latest.levels[n - 1], boards[n - 1].button);
  };
  const firstRow = Math.min(levelCount, 3);
  const boards = buildBoards(container, 1, firstRow, cellCount, openBoard);
  const fill = () => latest?.levels.forEach((icons, n) =>
    boards[n]?.cells.forEach((cell, i) => showIcon(cell, icons[i])));

  let level = null;
  // A level the page has: 1 to levelCount, else null.
  const levelIn = (n) => (n !== null && n >= 1 && n <= levelCount ? n : null);
  const keeper = stateKeeper(() => ({ name: input.value, level }));
  const offerReport = setUpDownload(download);

  function update() {
    const result = passwords.read(input.value);
    if (result === null) {
      status.textContent = 'That is too long to read.';
      return;
    }
    // Only what changes is touched: a keystroke past the name's end changes
    // nothing but the links.
    const before = latest;
    latest = result;
    const { shown } = result;
    levelLinks.forEach((link, n) => { link.href = addressOf({ name: input.value, level: n + 1 }); });
    status.textContent = '';
    const same = (x, y) => x.length === y.length && x.every((byte, i) => byte === y[i]);
    if (before !== null && before.shown === shown && same(before.report, result.report) &&
        `${before.uncounted}|${before.cut}` === `${result.uncounted}|${result.cut}`)
      return;
    asRead.textContent = shown === '' ? '(empty)' : shown;
    uncounted.replaceChildren(...uncountedNote(result));
    forName.textContent = shown === '' ? 'the empty name' : shown;
    document.title = titleFor(shown);
    fill();
    download.download = `${fileStem(shown)}.txt`;
    offerReport(result.report, false);
  }

  // Brings level `n`'s board into view, at the top or (`block` 'nearest')
  // only as far as it takes to show it whole; `focus` moves the focus to it
  // too.
  function showLevel(n, focus, block = 'start') {
    const board = boards[n - 1];
    if (board === undefined)
      return;
    board.board.scrollIntoView({ block });
    if (focus)
      board.button.focus({ preventScroll: true });
  }

  // A keystroke is painted in the field first, at once; the boards and the
  // check follow in the frame after, with every keystroke typed meanwhile.
  // On a slow phone, typing keeps the pace of a plain field.
  let typedAt = null;
  let judge = null;
  const redraw = afterPaintOnce(() => {
    const begun = performance.now();
    update();
    judge?.();
    // Keystroke to updated boards, and the page's own part of it, for the
    // benchmark and the tests.
    const done = performance.now();
    performance.measure('update', { start: typedAt, end: done });
    performance.measure('update-work', { start: begun, end: done });
    typedAt = null;
    keeper.soon();
  });
  input.addEventListener('input', (event) => {
    level = null;
    typedAt ??= event.timeStamp;
    redraw();
  });
  // Enter ("Go" on a phone's keyboard) is done typing: the keyboard goes,
  // and the first board comes whole into view with the focus.
  input.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing)
      return;
    event.preventDefault();
    showLevel(1, true, 'nearest');
  });
  // A level link, Back and Forward, or an address edited by hand: "#level=N"
  // keeps the name; an address without a level, or with one the page does
  // not have, is the top of the page, with the focus in the field. The page
  // scrolls itself, history or not, and the large view gives way to the
  // address.
  history.scrollRestoration = 'manual';
  window.addEventListener('hashchange', () => {
    const wanted = readAddress(location.hash);
    large.close();
    if (wanted.name !== null && wanted.name !== input.value) {
      input.value = wanted.name;
      update();
    }
    level = levelIn(wanted.level);
    if (level === null) {
      window.scrollTo(0, 0);
      input.focus({ preventScroll: true });
    } else {
      showLevel(level, true);
    }
    keeper.now();
  });
  // The address of what was typed goes into its history entry before a
  // link makes a new one.
  document.getElementById('level-links').addEventListener('click', keeper.now);
  document.getElementById('print').addEventListener('click', () => window.print());

  const opened = readAddress(location.hash);
  input.value = opened.name ?? recallName();
  level = levelIn(opened.level);
  update();
  performance.mark('first-boards-drawn');
  // The address and the storage are written a moment after the first
  // paint, and the report's file made right after it.
  keeper.soon();
  return new Promise((resolve) => afterPaint(() => {
    if (latest !== null)
      offerReport(latest.report, true);
    buildLegend(document.getElementById('legend'), icons);
    judge = setUpCheck(passwords);
    setUpTake(() => ({ level: largeLevel, typed: input.value, shown: latest.shown,
                       icons: latest.levels[largeLevel - 1], text: latest.levelText(largeLevel) }));
    boards.push(...buildBoards(container, firstRow + 1, levelCount, cellCount, openBoard));
    fill();
    performance.mark('boards-drawn');
    if (level !== null)
      showLevel(level, false);
    resolve();
  }));
}

start();
