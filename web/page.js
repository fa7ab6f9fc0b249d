// The page over the engine: as the player types, the name as the game reads
// it, the 15 grids and the report to download, all from the engine's entry
// (entry.cpp). Nothing here knows the name rule or the arithmetic.
'use strict';

const ICON_NAMES = { A: 'Axe', W: 'Holy Water', H: 'Heart', ' ': 'blank' };
const SVG = 'http://www.w3.org/2000/svg';

// The boards, built once: per level a heading and 16 cells in row order.
function buildBoards(container, levelCount) {
  const cells = [];
  for (let level = 1; level <= levelCount; ++level) {
    const board = document.createElement('section');
    board.className = 'board';
    board.dataset.level = String(level);
    board.setAttribute('aria-labelledby', `level-${level}`);
    const heading = document.createElement('h3');
    heading.id = `level-${level}`;
    heading.textContent = `Level ${level}`;
    const grid = document.createElement('ol');
    grid.className = 'grid';
    grid.setAttribute('aria-label', `Level ${level} password, 4 rows of 4, row by row`);
    for (let k = 0; k < 16; ++k) {
      const cell = document.createElement('li');
      const svg = document.createElementNS(SVG, 'svg');
      svg.setAttribute('viewBox', '0 0 32 32');
      svg.setAttribute('role', 'img');
      const use = document.createElementNS(SVG, 'use');
      svg.append(use);
      cell.append(svg);
      grid.append(cell);
      cells.push({ cell, svg, use, icon: null });
    }
    board.append(heading, grid);
    container.append(board);
  }
  return cells;
}

function showIcon(entry, letter) {
  if (entry.icon === letter)
    return;
  entry.icon = letter;
  entry.cell.dataset.icon = letter === ' ' ? '' : letter;
  entry.svg.setAttribute('aria-label', ICON_NAMES[letter] ?? 'blank');
  if (letter === ' ')
    entry.use.removeAttribute('href');
  else
    entry.use.setAttribute('href', `#icon-${letter}`);
}

async function start() {
  const engine = await createEngine();
  const input = document.getElementById('name');
  const asRead = document.getElementById('as-read');
  const download = document.getElementById('download');
  const status = document.getElementById('status');
  const levelCount = engine._webLevelCount();
  const cells = buildBoards(document.getElementById('boards'), levelCount);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  let reportUrl = null;

  function update() {
    const bytes = encoder.encode(input.value);
    const text = engine._malloc(Math.max(bytes.length, 1));
    if (text === 0) {
      status.textContent = 'That is too long to read.';
      return;
    }
    engine.HEAPU8.set(bytes, text);
    const size = engine._webUpdate(text, bytes.length);
    engine._free(text);
    const heap = engine.HEAPU8;

    const nameAt = engine._webName();
    const name = heap.subarray(nameAt, nameAt + 8);
    const end = name.indexOf(0);
    const shown = decoder.decode(end < 0 ? name : name.subarray(0, end));
    asRead.textContent = shown === '' ? '(empty)' : shown;

    const iconsAt = engine._webIcons();
    cells.forEach((entry, i) => showIcon(entry, String.fromCharCode(heap[iconsAt + i])));

    if (reportUrl !== null)
      URL.revokeObjectURL(reportUrl);
    reportUrl = null;
    if (size < 0) {
      download.removeAttribute('href');
      status.textContent = 'The report could not be made.';
      return;
    }
    const reportAt = engine._webReport();
    const report = heap.slice(reportAt, reportAt + size);
    reportUrl = URL.createObjectURL(new Blob([report], { type: 'text/plain' }));
    download.href = reportUrl;
    status.textContent = '';
  }

  input.addEventListener('input', (event) => {
    update();
    // Keystroke to updated boards, for the benchmark.
    performance.measure('update', { start: event.timeStamp, end: performance.now() });
  });
  update();
  performance.mark('boards-drawn');
}

start();
