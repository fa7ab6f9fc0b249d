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
  window.addEventListener('error', broken);
  window.addEventListener('unhandledrejection', broken);
  new Promise((resolve) => resolve(openPasswords())).then(run).catch(broken);
}

// What the page says of the characters of the name read that give no code.
function uncountedNote({ uncounted, cut }) {
  const quoted = uncounted.map((character) => `“${character}”`);
  const list = quoted.length > 1 ? `${new Intl.ListFormat('en').format(quoted)} count` : `${quoted} counts`;
  return [quoted.length > 0 ? `${list} for nothing.` : '',
          cut ? `“${cut}” does not fit whole and counts for nothing.` : ''].join(' ').trim();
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
  buildLegend(document.getElementById('legend'), icons);
  const levelLinks = buildLevelLinks(document.getElementById('level-links'), levelCount);

  const openLarge = setUpLargeView(cellCount);
  let latest = null;
  let largeLevel = 1;
  const boards = buildBoards(document.getElementById('boards'), levelCount, cellCount, (level) => {
    largeLevel = level;
    openLarge(level, latest.shown, latest.levels[level - 1], boards[level - 1].button);
  });
  setUpTake(() => ({ level: largeLevel, typed: input.value, shown: latest.shown,
                     icons: latest.levels[largeLevel - 1], text: latest.levelText(largeLevel) }));

  let level = null;
  const keeper = stateKeeper(() => ({ name: input.value, level }));
  const offerReport = setUpDownload(download);

  function update() {
    const result = passwords.read(input.value);
    if (result === null) {
      status.textContent = 'That is too long to read.';
      return;
    }
    latest = result;
    const { shown } = result;
    asRead.textContent = shown === '' ? '(empty)' : shown;
    uncounted.textContent = uncountedNote(result);
    levelLinks.forEach((link, n) => { link.href = addressOf({ name: input.value, level: n + 1 }); });
    forName.textContent = shown === '' ? 'the empty name' : shown;
    document.title = titleFor(shown);
    result.levels.forEach((levelIcons, n) =>
      levelIcons.forEach((icon, i) => showIcon(boards[n].cells[i], icon)));
    status.textContent = '';
    download.download = `${fileStem(shown)}.txt`;
    offerReport(result.report, false);
  }

  // Brings level `n`'s board into view; `focus` moves the focus to it too.
  function showLevel(n, focus) {
    const board = boards[n - 1];
    if (board === undefined)
      return;
    board.board.scrollIntoView({ block: 'start' });
    if (focus)
      board.button.focus({ preventScroll: true });
  }

  input.addEventListener('input', (event) => {
    const begun = performance.now();
    level = null;
    update();
    // Keystroke to updated boards, and the page's own part of it, for the
    // benchmark.
    const done = performance.now();
    performance.measure('update', { start: event.timeStamp, end: done });
    performance.measure('update-work', { start: begun, end: done });
    keeper.soon();
  });
  // A level link, Back and Forward, or an address edited by hand: "#level=N"
  // keeps the name; an address without a level is the top of the page.
  // The page scrolls itself, history or not.
  history.scrollRestoration = 'manual';
  window.addEventListener('hashchange', () => {
    const wanted = readAddress(location.hash);
    if (wanted.name !== null && wanted.name !== input.value) {
      input.value = wanted.name;
      update();
    }
    level = wanted.level;
    if (level === null)
      window.scrollTo(0, 0);
    else
      showLevel(level, true);
    keeper.now();
  });
  // The address of what was typed goes into its history entry before a
  // link makes a new one.
  document.getElementById('level-links').addEventListener('click', keeper.now);
  document.getElementById('print').addEventListener('click', () => window.print());

  const opened = readAddress(location.hash);
  input.value = opened.name ?? recallName();
  level = opened.level;
  update();
  if (latest !== null)
    offerReport(latest.report, true);
  performance.mark('boards-drawn');
  if (level !== null)
    showLevel(level, false);
  keeper.now();
  setUpCheck(passwords);
}

start();
