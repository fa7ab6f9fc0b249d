// The check: a grid of icons set by hand and the engine's verdict on it: its
// level and a name that gives it (a link to that name's passwords), whether
// it is the typed name's own, or why it is no password. A tap puts the icon
// picked in the row of icons above the grid, or with "Next icon" picked moves
// the cell on to the next icon; the arrow keys move, an icon's letter sets a
// cell (Space is the blank's). A board's grid can be brought here whole.
import { addressOf } from './address.js';
import { iconTile } from './boards.js';
import { element } from './dom.js';
import { say, sayParts } from './messages.js';

// The engine's reasons for no password, by their codes (check.h's Reason).
const reasons = [
  '',
  'check.reason.notAnIconLetter',
  'check.reason.alwaysBlank',
  'check.reason.neverBlank',
  'check.reason.neverAxe',
  'check.reason.neverHolyWater',
  'check.reason.neverHeart',
  'check.reason.noLevel',
  'check.reason.noName',
];

// The icon a tap puts: "Next icon" (value "") first and picked, then the
// icons as the legend has them, the blank last.
function buildPick(pick, icons) {
  const blank = icons[0];
  for (const icon of [null, ...icons.slice(1), blank]) {
    const label = pick.appendChild(element('label'));
    const radio = label.appendChild(element('input'));
    radio.type = 'radio';
    radio.name = 'check-pick';
    radio.value = icon === null ? '' : String(icons.indexOf(icon));
    radio.checked = icon === null;
    if (icon === null) label.append(say('check.nextIcon'));
    else label.append(iconTile('swatch', icon), element('span', 'visually-hidden', icon.name));
  }
}

// The grid's cells, buttons in rows of `side`; the first is the tab stop.
function buildCells(grid, cellCount, side) {
  return Array.from({ length: cellCount }, (_, k) => {
    if (k % side === 0) grid.appendChild(element('div', 'row')).setAttribute('role', 'row');
    const place = grid.lastElementChild.appendChild(element('span'));
    place.setAttribute('role', 'gridcell');
    const button = place.appendChild(element('button', 'cell'));
    button.type = 'button';
    button.dataset.cell = String(k);
    button.tabIndex = k === 0 ? 0 : -1;
    button.append(element('span', 'icon'));
    return button;
  });
}

// The cells as set, those at fault (`faults`, their numbers) named by the
// verdict.
function showCells(buttons, cells, side, faults) {
  buttons.forEach((button, k) => {
    const icon = cells[k];
    const fault = faults.includes(k);
    button.dataset.icon = icon.letter.trim();
    button.setAttribute(
      'aria-label',
      say('check.cell', { row: Math.floor(k / side) + 1, column: (k % side) + 1, icon: icon.name }),
    );
    button.classList.toggle('fault', fault);
    if (fault) button.setAttribute('aria-describedby', 'check-verdict');
    else button.removeAttribute('aria-describedby');
  });
}

// Why the engine's verdict `found` is no password, in words; reason -1 is a
// name too long to check.
function reasonOf({ reason, row, column, reasonLevel }) {
  return reason < 0
    ? say('check.reason.tooLong')
    : say(reasons[reason], { row, column, level: reasonLevel });
}

// The verdict's words: `found` is the engine's, null while the grid is
// still to be set.
function sayVerdict(verdict, found, typed) {
  const { level, name, yours } = found ?? { level: 0, name: '', yours: false };
  verdict.dataset.verdictLevel = level === 0 ? '' : String(level);
  verdict.dataset.verdictName = name;
  if (typed === '') delete verdict.dataset.verdictYours;
  else verdict.dataset.verdictYours = String(yours);
  if (found === null) {
    verdict.textContent = say('check.ask');
  } else if (level === 0) {
    verdict.textContent = say('check.notAPassword', { reason: reasonOf(found) });
  } else if (yours && typed !== '') {
    verdict.textContent = say('check.yours', { level });
  } else {
    // The name found opens its own passwords.
    const link = element('a', '', name === '' ? say('emptyName') : name);
    link.href = addressOf({ name, level: null }) || '#name=';
    const found = sayParts(name === '' ? 'check.forEmptyName' : 'check.forName', {
      level,
      name: link,
    });
    verdict.replaceChildren(
      ...(typed === '' ? found : sayParts('check.notYours', { verdict: found, level })),
    );
  }
}

// The moves within a grid of `side` by `side`; no wrap at its edges.
function movesIn(side) {
  const last = side * side - 1;
  return {
    ArrowLeft: (k) => (k % side === 0 ? k : k - 1),
    ArrowRight: (k) => (k % side === side - 1 ? k : k + 1),
    ArrowUp: (k) => (k < side ? k : k - side),
    ArrowDown: (k) => (k > last - side ? k : k + side),
    Home: (k, all) => (all ? 0 : k - (k % side)),
    End: (k, all) => (all ? last : k - (k % side) + side - 1),
  };
}

// A tap on a cell puts the icon picked, or the next one.
function listenToTaps(state, pick) {
  const { grid, buttons, cells, icons } = state;
  grid.addEventListener('click', (event) => {
    const k = buttons.indexOf(event.target.closest('button'));
    if (k < 0) return;
    const picked = pick.querySelector(':checked')?.value ?? '';
    state.set(
      k,
      icons[picked === '' ? (icons.indexOf(cells[k]) + 1) % icons.length : Number(picked)],
    );
    buttons[k].focus();
  });
}

// The keyboard: the arrows, Home and End move; an icon's letter, Delete or
// Backspace sets the cell. The one tab stop is the cell last focused.
function listenToKeys(state) {
  const { grid, buttons, icons } = state;
  const moves = movesIn(Math.round(Math.sqrt(buttons.length)));
  grid.addEventListener('focusin', (event) => {
    buttons.forEach((button) => {
      button.tabIndex = button === event.target ? 0 : -1;
    });
  });
  grid.addEventListener('keydown', (event) => {
    const k = buttons.indexOf(event.target.closest('button'));
    if (k < 0 || event.altKey || event.metaKey) return;
    const typedIcon = icons.find((icon) => icon.letter === event.key.toUpperCase());
    if (moves[event.key]) buttons[moves[event.key](k, event.ctrlKey)].focus();
    else if (event.ctrlKey) return;
    else if (typedIcon || event.key === 'Delete' || event.key === 'Backspace')
      state.set(k, typedIcon ?? icons[0]);
    else return;
    event.preventDefault();
  });
  // Space is the blank's letter: it must not also press the button. Chromium
  // skips the press once keydown is stopped; Firefox needs keyup stopped too.
  grid.addEventListener('keyup', (event) => {
    if (event.key === ' ') event.preventDefault();
  });
}

// A grid as the address carries it, its icons' letters row by row with '-'
// for a blank, and back: null for text that is no grid of `cellCount`.
const letterOf = (icon, blank) => (icon === blank ? '-' : icon.letter);
function gridOf(text, icons, cellCount) {
  const blank = icons[0];
  const cells = [...(text ?? '')].map((letter) =>
    icons.find((icon) => letterOf(icon, blank) === letter.toUpperCase()),
  );
  return cells.length === cellCount && cells.every(Boolean) ? cells : null;
}

// Sets up the check, with the grid that `kept` (the address's) holds, if
// any; `typed()` gives the name in the field, and `changed()` is called each
// time the grid changes. Returns judge(), for the page to call once that
// name has changed; take(icons), which brings a board's grid here and moves
// the focus to it; and kept(), the grid for the address (null while none is
// set).
export function setUpCheck(
  { cellCount, icons, check },
  typed,
  { kept = null, changed = () => {} } = {},
) {
  const side = Math.round(Math.sqrt(cellCount));
  const grid = document.getElementById('check-grid');
  const verdict = document.getElementById('check-verdict');
  const pick = document.getElementById('check-pick');
  buildPick(pick, icons);
  const blank = icons[0];
  // Until a cell is set, the verdict asks for a grid rather than judge the
  // blank one, and while the player is setting cells it names no fault in
  // one not set yet: the cells set (`placed`) are the player's, a grid taken
  // whole all of them. Clear starts over.
  const restored = gridOf(kept, icons, cellCount);
  const state = {
    grid,
    icons,
    cells: restored ?? Array(cellCount).fill(blank),
    buttons: buildCells(grid, cellCount, side),
    placed: new Set(),
  };
  const placeAll = () => state.cells.forEach((_, k) => state.placed.add(k));
  if (restored !== null) placeAll();
  function judge() {
    const name = typed();
    const judged =
      state.placed.size === 0
        ? null
        : (check(state.cells, name) ?? {
            level: 0,
            reason: -1,
            cell: -1,
            cells: [],
            name: '',
            yours: false,
          });
    const early =
      judged !== null &&
      judged.reason > 0 &&
      state.placed.size < cellCount &&
      (judged.cells.length === 0 || judged.cells.some((k) => !state.placed.has(k)));
    const found = early ? null : judged;
    showCells(state.buttons, state.cells, side, found?.cells ?? []);
    sayVerdict(verdict, found, name);
  }
  const changedGrid = () => {
    judge();
    changed();
  };
  state.set = (k, icon) => {
    state.cells[k] = icon;
    state.placed.add(k);
    changedGrid();
  };
  listenToTaps(state, pick);
  listenToKeys(state);
  document.getElementById('check-clear').addEventListener('click', () => {
    state.cells.fill(blank);
    state.placed.clear();
    changedGrid();
  });
  window.addEventListener('hashchange', judge);
  judge();
  return {
    judge,
    take(cells) {
      cells.forEach((icon, k) => {
        state.cells[k] = icon;
      });
      placeAll();
      changedGrid();
      document.getElementById('check').scrollIntoView({ block: 'start' });
      state.buttons[0].focus({ preventScroll: true });
    },
    kept: () =>
      state.placed.size === 0 ? null : state.cells.map((icon) => letterOf(icon, blank)).join(''),
  };
}
