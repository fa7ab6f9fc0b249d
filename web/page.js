// The page: as the player types, the name as the game reads it, the boards,
// the report to download and the address, all from the engine
// (passwords.js). Nothing here knows the name rule or the arithmetic.
'use strict';

function start() {
  const opening = openPasswords();
  if (opening === null) {
    document.getElementById('alert').textContent =
      'This page needs WebAssembly to work out the passwords, and this browser does not offer it.';
    return;
  }
  opening.then(run);
}

function run(passwords) {
  const { levelCount, cellCount, icons } = passwords;
  const input = document.getElementById('name');
  const asRead = document.getElementById('as-read');
  const forName = document.getElementById('for-name');
  const download = document.getElementById('download');
  const status = document.getElementById('status');

  const root = document.documentElement.style;
  root.setProperty('--levels', String(levelCount));
  root.setProperty('--icons', String(icons.length));
  buildLegend(document.getElementById('legend'), icons);
  buildLevelLinks(document.getElementById('level-links'), levelCount, (n) => addressOf({ level: n }));

  const openLarge = setUpLargeView(cellCount);
  let latest = null;
  const boards = buildBoards(document.getElementById('boards'), levelCount, cellCount, (level) =>
    openLarge(level, latest.shown, latest.levels[level - 1], boards[level - 1].button));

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
    forName.textContent = shown === '' ? 'the empty name' : shown;
    document.title = titleFor(shown);
    result.levels.forEach((levelIcons, n) =>
      levelIcons.forEach((icon, i) => showIcon(boards[n].cells[i], icon)));
    status.textContent = '';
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
    update();
    // Keystroke to updated boards, and the page's own part of it, for the
    // benchmark.
    const done = performance.now();
    performance.measure('update', { start: event.timeStamp, end: done });
    performance.measure('update-work', { start: begun, end: done });
    keeper.soon();
  });
  // A level link, or an address edited by hand: "#level=N" keeps the name.
  window.addEventListener('hashchange', () => {
    const wanted = readAddress(location.hash);
    if (wanted.name !== null && wanted.name !== input.value) {
      input.value = wanted.name;
      update();
    }
    if (wanted.level !== null) {
      level = wanted.level;
      showLevel(level, true);
    }
    keeper.now();
  });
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
