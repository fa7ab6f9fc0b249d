// The page's state in its address and on this device. After the '#' the
// address holds name=TEXT, the text as typed, level=N once a level is
// picked, and check=CELLS once a grid is set in the check (its icons' letters
// row by row, '-' for a blank): "#name=Simon&level=7", "#name=&level=7" for
// the empty name, "#name=Simon&check=H--WA--H-----H--". Each
// value is encoded with encodeURIComponent, so any text comes through, '&',
// '#', blanks and UTF-8 included. The text last typed is kept in this
// browser's storage for the next visit to the bare address, one per folder
// that the site is served from, for the page in every language; an empty
// field forgets it. So is the level last opened for each name as the game
// reads it, where the page opens for it next time.
import { siteRoot } from './dom.js';

const storedNameKey = `quillmap.name ${siteRoot.pathname}`;
const pageTitle = document.title;

function decodePart(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text; // not percent-encoded: taken as it stands
  }
}

// { name, level, check } from an address's fragment; each null when absent.
export function readAddress(hash) {
  const state = { name: null, level: null, check: null };
  for (const part of hash.replace(/^#/, '').split('&')) {
    const at = part.indexOf('=');
    if (at < 0) continue;
    const key = part.slice(0, at);
    const value = decodePart(part.slice(at + 1));
    if (key === 'name') state.name = value;
    else if (key === 'level' && /^[0-9]+$/.test(value)) state.level = Number(value);
    else if (key === 'check') state.check = value;
  }
  return state;
}

// The fragment for a state, '' for the empty name with no level and no
// grid. A level always comes with its name, so that the address opens that
// name's grids anywhere.
export function addressOf({ name, level, check = null }) {
  const parts = [];
  if (name || level) parts.push(`name=${encodeURIComponent(name)}`);
  if (level) parts.push(`level=${level}`);
  if (check !== null) parts.push(`check=${encodeURIComponent(check)}`);
  return parts.length === 0 ? '' : `#${parts.join('&')}`;
}

// Storage may be switched off or full: the page then just forgets.
export function recallName() {
  try {
    return localStorage.getItem(storedNameKey) ?? '';
  } catch {
    return '';
  }
}

function rememberName(text) {
  try {
    if (text === '') localStorage.removeItem(storedNameKey);
    else localStorage.setItem(storedNameKey, text);
  } catch {
    // nothing kept
  }
}

// The level reached for each name, by its key (the codes the game reads),
// the last one opened (its link or its large view); null for none.
const levelsKey = `quillmap.levels ${siteRoot.pathname}`;
function reachedLevels() {
  try {
    const kept = JSON.parse(localStorage.getItem(levelsKey) ?? '{}');
    return kept !== null && typeof kept === 'object' ? kept : {};
  } catch {
    return {};
  }
}

export function recallLevel(key) {
  const level = reachedLevels()[key];
  return Number.isInteger(level) ? level : null;
}

export function rememberLevel(key, level) {
  try {
    localStorage.setItem(levelsKey, JSON.stringify({ ...reachedLevels(), [key]: level }));
  } catch {
    // nothing kept
  }
}

export function titleFor(shown) {
  return shown === '' ? pageTitle : `${shown} · ${pageTitle}`;
}

// Writes the state, { name, level, check, typed }, to the address (in the current
// history entry) and `typed`, the text the player last typed (null while
// the field holds only what an address put there), to storage, a
// moment after the last change, and at once when the page is left: browsers
// limit how often a page may rewrite its address. `written()` is called once
// the address has changed. An address that changed since the page last saw
// it (a link followed, Back) is the page's to follow first, on its
// hashchange, which this keeper's listener, made before the page's, marks
// seen: until then it is not written over.
export function stateKeeper(currentState, written = () => {}) {
  let timer = 0;
  let seen = location.hash;
  window.addEventListener('hashchange', () => {
    seen = location.hash;
  });
  function write() {
    clearTimeout(timer);
    timer = 0;
    if (location.hash !== seen) return;
    const state = currentState();
    const address = addressOf(state);
    if (address !== location.hash) {
      history.replaceState(
        history.state,
        '',
        address === '' ? location.pathname + location.search : address,
      );
      seen = location.hash;
      written();
    }
    if (state.typed !== null) rememberName(state.typed);
    // For the tests: each time the state is written.
    performance.mark('state-kept');
  }
  window.addEventListener('pagehide', () => timer && write());
  return {
    soon() {
      clearTimeout(timer);
      timer = setTimeout(write, 150);
    },
    now: write,
  };
}
