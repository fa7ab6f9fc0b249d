// The engine as the page sees it, through its entry (entry.cpp): the typed
// text in; the name as shown, the code of each of its bytes, every level's
// icon letters and the report's bytes out; a grid's verdict from the
// password check; and the engine's own tables: the icons' letters, the
// number of levels and of cells in a grid. The page knows no rule of its
// own; it names the icons in its language.
/* global createEngine */
import { say } from './messages.js';

// The icons' names by cell value.
const iconNames = ['icon.blank', 'icon.axe', 'icon.holyWater', 'icon.heart'];

// Resolves to the engine once it is compiled, or gives null where the
// browser has no WebAssembly. The engine's code is small: it is compiled at
// once, while the page's scripts run, so that the boards are drawn before
// the page is first painted. (Emscripten's runtime asks for it through
// WebAssembly.instantiate, which would wait a task or more.)
export function openPasswords() {
  if (typeof WebAssembly !== 'object') return null;
  const { instantiate } = WebAssembly;
  WebAssembly.instantiate = (code, imports) => {
    const instance = new WebAssembly.Instance(new WebAssembly.Module(code), imports);
    return Promise.resolve({ module: null, instance });
  };
  try {
    return createEngine().then((module) => passwordsOf(module.entry()));
  } finally {
    WebAssembly.instantiate = instantiate;
  }
}

function passwordsOf(engine) {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // The memory's view is taken afresh after each call: it may have grown.
  const heap = engine.heap;
  const cString = (at) => {
    const bytes = heap();
    return decoder.decode(bytes.subarray(at, bytes.indexOf(0, at)));
  };

  const levelCount = engine.webLevelCount();
  const cellCount = engine.webCellCount();
  const letters = engine.webIconLetters();
  // By cell value: { letter, name, code }, code being the letter's byte.
  const icons = Array.from({ length: engine.webIconCount() }, (_, value) => {
    const code = heap()[letters + value];
    return { letter: String.fromCharCode(code), name: say(iconNames[value]), code };
  });
  const iconOfCode = new Map(icons.map((icon) => [icon.code, icon]));

  // What the engine makes of `text`: { shown, key, uncounted, cut, levels,
  // report, levelText }. `shown` is the whole characters of the name read,
  // `key` its codes, up to the last that counts: the same for every text
  // that the game reads as the same name,
  // `uncounted` those of them whose bytes all give code 0, once each, and
  // `cut` the typed character that the name's end splits, when its bytes
  // read give code 0 too (else ''). `levels` holds one array of icons per
  // level; levelText(n) is level n's text, as Copy takes it. Null when the
  // text does not fit in memory.
  function read(text) {
    const bytes = encoder.encode(text);
    const at = engine.malloc(Math.max(bytes.length, 1));
    if (at === 0) return null;
    heap().set(bytes, at);
    const size = engine.webUpdate(at, bytes.length);
    engine.free(at);

    const memory = heap();
    const nameAt = engine.webShownName();
    const nameLength = engine.webShownNameLength();
    const codes = memory.slice(engine.webNameCodes(), engine.webNameCodes() + nameLength);
    const counts = (from, to) => codes.subarray(from, to).some((code) => code !== 0);
    // A streaming decode holds back a character that is not whole.
    const shown = new TextDecoder().decode(memory.subarray(nameAt, nameAt + nameLength), {
      stream: true,
    });
    const uncounted = [];
    let end = 0;
    for (const character of shown) {
      const next = end + encoder.encode(character).length;
      if (!counts(end, next) && !uncounted.includes(character)) uncounted.push(character);
      end = next;
    }
    // Only blanks come before the name in the text, so its first match is
    // where it was read.
    const cut =
      end < nameLength && !counts(end, nameLength)
        ? [...text.slice(text.indexOf(shown) + shown.length)][0]
        : '';
    const iconsAt = engine.webIcons();
    const levels = Array.from({ length: levelCount }, (_, level) => {
      const from = iconsAt + level * cellCount;
      return Array.from(memory.subarray(from, from + cellCount), (code) => iconOfCode.get(code));
    });
    const reportAt = engine.webReport();
    const report = memory.slice(reportAt, reportAt + size);
    // Level n's heading line, the report's "Name:" line and level n's four
    // rows (n 1 up to levelCount), lines as the report writes them.
    const spans = new Uint32Array(
      memory.buffer,
      engine.webReportSpans(),
      2 + 4 * levelCount,
    ).slice();
    const part = (at) => decoder.decode(report.subarray(spans[at], spans[at + 1]));
    const levelText = (n) => `${part(4 * n - 2)}\n${part(0)}\n${part(4 * n)}`;
    const key = codes.subarray(0, codes.findLastIndex((code) => code !== 0) + 1).join(' ');
    return { shown, key, uncounted, cut, levels, report, levelText };
  }

  // The engine's verdict on a grid, `cells` holding its icons, for the name
  // read from `typed`: { level, reason, row, column, reasonLevel, cell, cells,
  // name, yours }, level 0 for no password; `reason` is the engine's code for
  // why (0 for a password), row, column and reasonLevel the numbers it names
  // and `cells` every cell it names.
  // Null when the text does not fit in memory.
  function check(cells, typed) {
    const name = encoder.encode(typed);
    const at = engine.malloc(cells.length + 1 + name.length);
    if (at === 0) return null;
    const memory = heap();
    memory.set(
      cells.map((icon) => icon.code),
      at,
    );
    memory[at + cells.length] = 0;
    memory.set(name, at + cells.length + 1);
    const level = engine.webCheck(at, at + cells.length + 1, name.length);
    engine.free(at);
    const named = engine.webCheckCells();
    return {
      level,
      reason: engine.webCheckReason(),
      row: engine.webCheckRow(),
      column: engine.webCheckColumn(),
      reasonLevel: engine.webCheckReasonLevel(),
      cell: engine.webCheckCell(),
      cells: cells.map((_, k) => k).filter((k) => ((named >> k) & 1) === 1),
      name: cString(engine.webCheckName()),
      yours: engine.webCheckYours() === 1,
    };
  }

  return { levelCount, cellCount, icons, read, check };
}
