// The check: a grid of icons set by hand and the engine's verdict on it: its
// level and a name that gives it (a link to that name's passwords), whether
// it is the typed name's own, or why it is no password. A tap puts the icon
// picked in the row of icons above the grid, or with "Next icon" picked moves
// the cell on to the next icon; the arrow keys move, an icon's letter sets a
// cell (Space is the blank's). The large view's button brings a board's grid
// here.
'use strict';

// Sets up the check; returns its verdict's update, for the page to call
// once the typed name has changed.
function setUpCheck(passwords) {
  const { cellCount, icons } = passwords;
  const { check } = passwords;
  const side = Math.round(Math.sqrt(cellCount));
  const input = document.getElementById('name');
  const section = document.getElementById('check');
  const grid = document.getElementById('check-grid');
  const verdict = document.getElementById('check-verdict');
  const blank = icons[0];
  const cells = Array(cellCount).fill(blank);
  // The icon a tap puts: "Next icon" (value "") first and picked, then the
  // icons as the legend has them, the blank last.
  const pick = document.getElementById('check-pick');
  for (const icon of [null, ...icons.slice(1), blank]) {
    const label = pick.appendChild(element('label'));
    const radio = label.appendChild(element('input'));
    radio.type = 'radio';
    radio.name = 'check-pick';
    radio.value = icon === null ? '' : String(icons.indexOf(icon));
    radio.checked = icon === null;
    if (icon === null) {
      label.append('Next icon');
    } else {
      label.append(iconTile('swatch', icon), element('span', 'visually-hidden', icon.name));
    }
  }
  // Until a cell is set, the verdict asks for a grid rather than judge the
  // blank one; Clear starts over.
  let touched = false;
  const buttons = cells.map((_, k) => {
    if (k % side === 0)
      grid.appendChild(element('div', 'row')).setAttribute('role', 'row');
    const place = grid.lastElementChild.appendChild(element('span'));
    place.setAttribute('role', 'gridcell');
    const button = place.appendChild(element('button', 'cell'));
    button.type = 'button';
    button.dataset.cell = String(k);
    button.tabIndex = k === 0 ? 0 : -1;
    button.append(element('span', 'icon'));
    return button;
  });

  function judge() {
    const typed = input.value;
    const asking = !touched && cells.every((icon) => icon === blank);
    const { level, reason, cell, name, yours } = asking ? { level: 0, cell: -1, name: '', yours: false }
      : check(cells, typed) ?? { level: 0, reason: 'The name is too long to check', cell: -1, name: '', yours: false };
    buttons.forEach((button, k) => {
      const icon = cells[k];
      button.dataset.icon = icon.letter.trim();
      button.setAttribute('aria-label', `Row ${Math.floor(k / side) + 1}, column ${k % side + 1}: ${icon.name}`);
      button.classList.toggle('fault', k === cell);
      if (k === cell)
        button.setAttribute('aria-describedby', 'check-verdict');
      else
        button.removeAttribute('aria-describedby');
    });
    verdict.dataset.verdictLevel = level === 0 ? '' : String(level);
    verdict.dataset.verdictName = name;
    if (typed === '')
      delete verdict.dataset.verdictYours;
    else
      verdict.dataset.verdictYours = String(yours);
    if (asking) {
      verdict.textContent = 'Set the grid you have, to see which level it opens.';
    } else if (level === 0) {
      verdict.textContent = `Not a password: ${reason}.`;
    } else if (yours && typed !== '') {
      verdict.textContent = `This is your level ${level} password.`;
    } else {
      // The name found opens its own passwords.
      const link = element('a', '', name === '' ? 'the empty name' : name);
      link.href = addressOf({ name, level: null }) || '#name=';
      verdict.replaceChildren(`Level ${level}, for `, name === '' ? '' : 'the name ', link,
                              name === '' ? '.' : ', or any name whose letters add up the same.',
                              typed === '' ? '' : ` It is not your level ${level} password.`);
    }
  }

  const focusCell = (k, options) => buttons[k].focus(options);
  // The one tab stop: the cell last focused.
  grid.addEventListener('focusin', (event) => {
    buttons.forEach((button) => { button.tabIndex = button === event.target ? 0 : -1; });
  });

  grid.addEventListener('click', (event) => {
    const k = buttons.indexOf(event.target.closest('button'));
    if (k < 0)
      return;
    const picked = pick.querySelector(':checked')?.value ?? '';
    cells[k] = icons[picked === '' ? (icons.indexOf(cells[k]) + 1) % icons.length : Number(picked)];
    touched = true;
    focusCell(k);
    judge();
  });

  // The moves within the grid; no wrap at its edges.
  const moves = {
    ArrowLeft: (k) => (k % side === 0 ? k : k - 1),
    ArrowRight: (k) => (k % side === side - 1 ? k : k + 1),
    ArrowUp: (k) => (k < side ? k : k - side),
    ArrowDown: (k) => (k >= cellCount - side ? k : k + side),
    Home: (k, all) => (all ? 0 : k - k % side),
    End: (k, all) => (all ? cellCount - 1 : k - k % side + side - 1),
  };
  grid.addEventListener('keydown', (event) => {
    const k = buttons.indexOf(event.target.closest('button'));
    if (k < 0 || event.altKey || event.metaKey)
      return;
    const typedIcon = icons.find((icon) => icon.letter === event.key.toUpperCase());
    if (moves[event.key]) {
      focusCell(moves[event.key](k, event.ctrlKey));
    } else if (event.ctrlKey) {
      return;
    } else if (typedIcon || event.key === 'Delete' || event.key === 'Backspace') {
      cells[k] = typedIcon ?? blank;
      touched = true;
      judge();
    } else {
      return;
    }
    event.preventDefault();
  });
  // Space is the blank's letter: it must not also press the button. Chromium
  // skips the press once keydown is stopped; Firefox needs keyup stopped too.
  grid.addEventListener('keyup', (event) => {
    if (event.key === ' ')
      event.preventDefault();
  });

  document.getElementById('check-clear').addEventListener('click', () => {
    cells.fill(blank);
    touched = false;
    judge();
  });

  window.addEventListener('hashchange', judge);

  // The large view's board, brought here: the focus follows it once the
  // view has closed (and handed the focus back to its board).
  const large = document.getElementById('large');
  document.getElementById('large-check')?.addEventListener('click', () => {
    const shown = [...large.querySelectorAll('[data-icon]')].map((cell) => cell.dataset.icon);
    shown.forEach((letter, k) => { cells[k] = icons.find((icon) => icon.letter.trim() === letter) ?? blank; });
    touched = true;
    judge();
    large.addEventListener('close', () => {
      section.scrollIntoView({ block: 'start' });
      focusCell(0, { preventScroll: true });
    }, { once: true });
    large.close();
  });

  judge();
  return judge;
}
