// One board large, in a modal dialog: its level, the name as shown and its
// grid as wide as the screen allows. It opens with the focus on its title.
// Escape, the close button or a click beside the dialog closes it, and the
// focus goes back to the board's button. Beside the title, the previous
// and the next level, where there is one.
import { buildGrid, showIcon } from './boards.js';
import { say } from './messages.js';

export function setUpLargeView(cellCount, levelCount) {
  const dialog = document.getElementById('large');
  const title = document.getElementById('large-title');
  const name = document.getElementById('large-name');
  const { grid, cells } = buildGrid(cellCount);
  grid.classList.add('large-grid');
  grid.setAttribute('aria-labelledby', 'large-title');
  document.getElementById('large-grid').replaceWith(grid);
  let opener = null;
  let afterClose = null;
  const previous = document.getElementById('large-previous');
  const next = document.getElementById('large-next');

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
    const inside = event.clientX >= box.left && event.clientX <= box.right &&
                   event.clientY >= box.top && event.clientY <= box.bottom;
    if (event.target === dialog && !inside)
      shut();
  });
  dialog.addEventListener('close', () => {
    opener?.focus();
    opener = null;
    const then = afterClose;
    afterClose = null;
    then?.();
  });

  return {
    // Shows level `level` with its icons; `from` gets the focus back. Open
    // already, the focus stays on the step taken, or the one left.
    open(level, shown, icons, from) {
      title.textContent = say('level', { level });
      name.textContent = shown === '' ? say('empty') : shown;
      icons.forEach((icon, i) => showIcon(cells[i], icon));
      opener = from;
      previous.hidden = level === 1;
      next.hidden = level === levelCount;
      if (!dialog.open) {
        dialog.showModal();
        title.focus();
      } else if (document.activeElement === document.body || document.activeElement?.hidden) {
        (previous.hidden ? next : previous).focus();
      }
    },
    // Calls step(-1) or step(1) for the previous or the next level.
    onStep(step) {
      previous.addEventListener('click', () => step(-1));
      next.addEventListener('click', () => step(1));
    },
    // Closes it, if open, with the focus back on the board of the level
    // shown.
    shut,
    // Closes it, if open, and leaves the focus to the caller: to `then`,
    // once it has closed, where one is given.
    close(then) {
      opener = null;
      afterClose = dialog.open ? then ?? null : null;
      dialog.close();
    },
    dialog,
  };
}
