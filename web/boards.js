// The boards: one grid of icons per level, each heard row by row ("Row 2",
// then its icons in order), each a button that opens it large; the legend and
// the links to each level, all from the engine's tables.
import { element } from './dom.js';
import { say, sayParts } from './messages.js';

// A tile that shows `icon`. An icon is drawn by the stylesheet, in a
// `.icon` inside whatever names it by its data-icon (the blank's is "", no
// drawing), so that a new icon in a cell is painted and not laid out.
export function iconTile(className, icon) {
  const tile = element('span', className);
  tile.dataset.icon = icon.letter.trim();
  tile.append(element('span', 'icon'));
  return tile;
}

// A square grid of `cellCount` cells as a table of rows, each row headed by
// its number. Returns the grid and its cells in row order.
export function buildGrid(cellCount) {
  const side = Math.round(Math.sqrt(cellCount));
  const grid = element('div', 'grid');
  grid.setAttribute('role', 'table');
  const cells = [];
  for (let row = 1; row <= side; ++row) {
    const line = element('div', 'row');
    line.setAttribute('role', 'row');
    const head = element('span', 'row-head', say('row', { row }));
    head.setAttribute('role', 'rowheader');
    line.append(head);
    for (let column = 0; column < side; ++column) {
      const cell = element('span', 'cell');
      cell.setAttribute('role', 'cell');
      const picture = cell.appendChild(element('span', 'icon'));
      picture.setAttribute('role', 'img');
      line.append(cell);
      cells.push({ cell, picture, icon: null });
    }
    grid.append(line);
  }
  return { grid, cells };
}

// Shows `icon` in a cell of buildGrid's.
export function showIcon(entry, icon) {
  if (entry.icon === icon) return;
  entry.icon = icon;
  entry.cell.dataset.icon = icon.letter.trim();
  entry.picture.setAttribute('aria-label', icon.name);
}

// The boards of levels `first` to `last`, each a heading whose button opens
// the board (the button covers the whole board) and a grid. Returns per level
// its board, button and cells.
export function buildBoards(container, first, last, cellCount, onOpen) {
  const boards = [];
  for (let level = first; level <= last; ++level) {
    const board = element('div', 'board');
    board.id = `level-${level}`;
    board.dataset.level = String(level);
    const heading = element('h3');
    const button = element('button', 'open', say('level', { level }));
    button.type = 'button';
    button.setAttribute('aria-haspopup', 'dialog');
    button.addEventListener('click', () => onOpen(level));
    heading.append(button);
    const { grid, cells } = buildGrid(cellCount);
    grid.setAttribute('aria-label', say('level', { level }));
    board.append(heading, grid);
    container.append(board);
    boards.push({ board, button, cells });
  }
  return boards;
}

// The legend's entries, in its order: each icon with its label, its letter
// and name; a blank, its name alone, last. The page's legend and the
// picture of every board (picture.js) both show these.
export function legendOf(icons) {
  const isBlank = (icon) => icon.letter.trim() === '';
  return [...icons.filter((each) => !isBlank(each)), ...icons.filter(isBlank)].map((icon) => ({
    icon,
    label: isBlank(icon) ? icon.name : `${icon.letter} = ${icon.name}`,
  }));
}

// The legend: each entry's drawing and label.
export function buildLegend(list, icons) {
  for (const { icon, label } of legendOf(icons)) {
    const item = element('li');
    item.append(iconTile('swatch', icon), label);
    list.append(item);
  }
}

// The links "Level 1" to "Level N" ("1" to "N" on screen: only the number
// shows), in level order; the page gives them their addresses.
export function buildLevelLinks(list, levelCount) {
  const links = [];
  for (let level = 1; level <= levelCount; ++level) {
    const link = element('a');
    const number = document.createTextNode(String(level));
    link.append(
      ...sayParts('level', { level: number }).map((part) =>
        part === number ? part : element('span', 'visually-hidden', part),
      ),
    );
    list.appendChild(element('li')).append(link);
    links.push(link);
  }
  return links;
}
