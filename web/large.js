// One board large, in a modal dialog: its level, the name as shown and its
// grid as wide as the screen allows. It opens with the focus on its title.
// Escape, the close button or a click beside the dialog closes it, and the
// focus goes back to the board's button. Beside the title, the previous
// and the next level, where there is one, which the arrow keys, PageUp and
// PageDown and a sideways swipe reach too. The view is a history entry of
// its own, the page's address with the level in its state, so that Back
// closes it rather than leave the page, and Forward opens it again. The
// view owns its dialog and that entry: the page opens and closes it by the
// calls below.
import { buildGrid, showIcon } from './boards.js';
import { say } from './messages.js';

// The history entry's state without the view's level.
function withoutLarge(state) {
  const { large, ...rest } = state ?? {};
  return large === undefined ? state : rest;
}

// `boardOf(n)` gives level n's board as the page shows it, { shown, icons,
// button }, or null while it is not drawn; `beforeEntry()` runs before the
// view makes its history entry (the page writes its address into the one it
// leaves); `onShow(n)` runs each time the view shows level n.
export function setUpLargeView({ cellCount, levelCount, boardOf, beforeEntry, onShow }) {
  const dialog = document.getElementById('large');
  const title = document.getElementById('large-title');
  const name = document.getElementById('large-name');
  const { grid, cells } = buildGrid(cellCount);
  grid.classList.add('large-grid');
  grid.setAttribute('aria-labelledby', 'large-title');
  document.getElementById('large-grid').replaceWith(grid);
  const previous = document.getElementById('large-previous');
  const next = document.getElementById('large-next');
  let shownLevel = null;
  let opener = null;
  let afterClose = null;

  // Shows level `level`; `pushed` when the history entry is the view's
  // already. Open already, the focus stays on the step taken, or the one
  // left.
  function show(level, pushed) {
    const board = boardOf(level);
    if (board === null) return;
    shownLevel = level;
    title.textContent = say('level', { level });
    name.textContent = board.shown === '' ? say('empty') : board.shown;
    board.icons.forEach((icon, i) => showIcon(cells[i], icon));
    opener = board.button;
    previous.hidden = level === 1;
    next.hidden = level === levelCount;
    if (!dialog.open) {
      dialog.showModal();
      title.focus();
    } else if (document.activeElement === document.body || document.activeElement?.hidden) {
      (previous.hidden ? next : previous).focus();
    }
    onShow(level);
    if (!pushed) {
      beforeEntry();
      history.pushState({ ...history.state, large: level }, '');
    }
  }

  // As it closes, the dialog gives the focus back to the board it opened
  // from, and its close event comes a task later: a view that went on to
  // another level puts the focus on that level's board at once, so that it
  // is never on the first one for a moment.
  const shut = () => {
    const to = opener;
    dialog.close();
    to?.focus();
  };
  document.getElementById('large-close').addEventListener('click', shut);
  // Escape too, where the browser lets the page take it.
  dialog.addEventListener('cancel', (event) => {
    event.preventDefault();
    shut();
  });
  // A click on the backdrop reaches the dialog itself, outside its box.
  dialog.addEventListener('click', (event) => {
    const box = dialog.getBoundingClientRect();
    const inside =
      event.clientX >= box.left &&
      event.clientX <= box.right &&
      event.clientY >= box.top &&
      event.clientY <= box.bottom;
    if (event.target === dialog && !inside) shut();
  });
  // The previous and the next level, in the same history entry.
  const step = (by) => {
    if (boardOf(shownLevel + by) === null) return;
    show(shownLevel + by, true);
    history.replaceState({ ...history.state, large: shownLevel }, '');
  };
  previous.addEventListener('click', () => step(-1));
  next.addEventListener('click', () => step(1));
  // The keyboard's way: the arrow keys and PageUp and PageDown.
  const stepKeys = { ArrowLeft: -1, ArrowRight: 1, PageUp: -1, PageDown: 1 };
  dialog.addEventListener('keydown', (event) => {
    const by = stepKeys[event.key];
    if (by === undefined || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey)
      return;
    event.preventDefault();
    step(by);
  });
  // A finger's: drawn across the view, mostly sideways, it turns the level
  // as a page turns (to the left, the next one).
  let touched = null;
  dialog.addEventListener('pointerdown', (event) => {
    touched = event.pointerType === 'touch' ? { x: event.clientX, y: event.clientY } : null;
  });
  dialog.addEventListener('pointerup', (event) => {
    if (touched === null) return;
    const dx = event.clientX - touched.x;
    const dy = event.clientY - touched.y;
    touched = null;
    if (Math.abs(dx) >= 48 && Math.abs(dx) > 2 * Math.abs(dy)) step(dx < 0 ? 1 : -1);
  });
  dialog.addEventListener('pointercancel', () => {
    touched = null;
  });

  // Closed, the focus goes back to the board; a view closed otherwise than
  // by Back takes its entry back.
  dialog.addEventListener('close', () => {
    shownLevel = null;
    opener?.focus();
    opener = null;
    const then = afterClose;
    afterClose = null;
    then?.();
    if (history.state?.large !== undefined) history.back();
  });
  // A page reloaded or come back to in the view's entry opens without it.
  if (history.state?.large !== undefined) history.replaceState(withoutLarge(history.state), '');
  window.addEventListener('popstate', (event) => {
    const level = event.state?.large;
    if (level === undefined && dialog.open) shut();
    else if (level !== undefined && !dialog.open) show(level, true);
  });

  // Closes the view, if open, and leaves the focus to the caller: to
  // `then`, once it has closed, where one is given.
  function close(then) {
    opener = null;
    afterClose = dialog.open ? (then ?? null) : null;
    dialog.close();
  }

  return {
    // Opens level `level`'s board large, in an entry of its own.
    open: (level) => show(level, false),
    close,
    // The level shown, null when closed.
    level: () => shownLevel,
    // Calls `then` each time the view closes.
    onClose: (then) => dialog.addEventListener('close', then),
    // "Check this grid" closes the view and calls `then` with the level it
    // showed, once it has closed (the focus is then the caller's).
    onCheck(then) {
      document.getElementById('large-check').addEventListener('click', () => {
        const level = shownLevel;
        close(() => then(level));
      });
    },
    // The view's colours, as the screen shows them: its page, text, tile
    // and line.
    look() {
      const box = getComputedStyle(dialog);
      const tile = getComputedStyle(cells[0].cell);
      return {
        page: box.backgroundColor,
        text: box.color,
        tile: tile.backgroundColor,
        line: tile.borderTopColor,
      };
    },
  };
}
