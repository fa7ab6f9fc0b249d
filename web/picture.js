// The page's pictures, PNGs drawn on a canvas from the icons' own drawings:
// one board's (the large view's Save image, take.js) and every board's on
// one sheet (Save all as image, sheet.js), each grid drawn the same way;
// and the one way either leaves the page, to the share sheet or saved as a
// file.
import { legendOf } from './boards.js';
import { element } from './dom.js';
import { say } from './messages.js';
import drawingA from './icons/cell-A.svg';
import drawingH from './icons/cell-H.svg';
import drawingW from './icons/cell-W.svg';

// The icons' drawings, the files that the stylesheet draws the cells with,
// by letter; a blank has none.
const drawings = { A: drawingA, H: drawingH, W: drawingW };
const parsed = new Map();
function drawingOf(letter) {
  if (!parsed.has(letter)) {
    const text = drawings[letter];
    parsed.set(
      letter,
      text === undefined
        ? null
        : new DOMParser().parseFromString(text, 'image/svg+xml').documentElement,
    );
  }
  return parsed.get(letter);
}

// Draws the icon of `letter` into the square of side `size` at x, y. Its
// paths are the icon file's own, with their SVG paint: a fill (black unless
// said), a stroke only where one is given.
function paintIcon(context, letter, x, y, size) {
  const symbol = drawingOf(letter);
  if (symbol === null) return;
  const box = symbol.viewBox.baseVal;
  context.save();
  context.translate(x, y);
  context.scale(size / box.width, size / box.height);
  context.translate(-box.x, -box.y);
  for (const part of symbol.querySelectorAll('path')) {
    const path = new Path2D(part.getAttribute('d'));
    const paint = (name, fallback) => part.getAttribute(name) ?? fallback;
    if (paint('fill', '#000') !== 'none') {
      context.fillStyle = paint('fill');
      context.fill(path);
    }
    if (paint('stroke', 'none') !== 'none') {
      context.strokeStyle = paint('stroke');
      context.lineWidth = Number(paint('stroke-width', 1));
      context.lineCap = paint('stroke-linecap', 'butt');
      context.lineJoin = paint('stroke-linejoin', 'miter');
      context.stroke(path);
    }
  }
  context.restore();
}

// A tile of side `size` at x, y showing the icon of `letter`, as a cell or
// a legend's swatch is on the page: the tile's colour within a rounded
// line, the icon inside. In a large board's cell of 106 the line is 3 and
// the icon 6 in from the edge; in a smaller tile, in proportion, but the
// line never under 2 and the icon never on it.
function paintTile(context, letter, x, y, size, look) {
  const line = Math.max(2, (size * 3) / 106);
  const inset = Math.max(line, (size * 6) / 106);
  context.fillStyle = look.tile;
  context.strokeStyle = look.line;
  context.lineWidth = line;
  context.beginPath();
  context.roundRect(x + line / 2, y + line / 2, size - line, size - line, 2 * line);
  context.fill();
  context.stroke();
  paintIcon(context, letter, x + inset, y + inset, size - 2 * inset);
}

// A grid of `icons` (a square number of them, in row order) in the square
// of side `size` at x, y: a rounded line around the cells, the gaps between
// them a 58th of the side.
function paintGrid(context, icons, x, y, size, look) {
  const side = Math.round(Math.sqrt(icons.length));
  const gap = size / 58;
  const edge = Math.max(2, gap / 2);
  context.strokeStyle = look.line;
  context.lineWidth = edge;
  context.beginPath();
  context.roundRect(x + edge / 2, y + edge / 2, size - edge, size - edge, 1.5 * gap);
  context.stroke();
  const cell = (size - (side + 1) * gap) / side;
  icons.forEach((icon, k) => {
    const at = (n) => gap + n * (cell + gap);
    paintTile(context, icon.letter, x + at(k % side), y + at(Math.floor(k / side)), cell, look);
  });
}

// Writes `text` with its baseline at x, y in the page's text colour, at
// `size` px, or smaller where it would be wider than `width`.
function write(context, text, x, y, { size, width, bold = false, look }) {
  const font = (px) => `${bold ? 'bold ' : ''}${px}px system-ui, sans-serif`;
  context.font = font(size);
  const wide = context.measureText(text).width;
  if (wide > width) context.font = font(Math.floor((size * width) / wide));
  context.fillStyle = look.text;
  context.fillText(text, x, y);
}

// A canvas for a picture `width` by `height`, drawn at twice that scale:
// sharp on a phone's screen of three pixels to the point. Its page's colour
// is painted already.
function canvasFor(width, height, look) {
  const scale = 2;
  const canvas = element('canvas');
  canvas.width = width * scale;
  canvas.height = height * scale;
  const context = canvas.getContext('2d');
  context.scale(scale, scale);
  context.fillStyle = look.page;
  context.fillRect(0, 0, width, height);
  return { canvas, context };
}

const pngOf = (canvas) => new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));

// A board as a picture 1024 px wide, in the colours of `look` (its page,
// text, tile and line): the level, the name as shown, then the grid.
// Resolves to a PNG blob.
export function boardPicture(level, shown, icons, look) {
  const width = 512;
  const margin = 24;
  const top = 112;
  const grid = width - 2 * margin;
  const { canvas, context } = canvasFor(width, top + grid + margin, look);
  const text = { width: grid, look };
  write(context, say('level', { level }), margin, 56, { ...text, size: 36, bold: true });
  const name = say('large.name', { name: shown === '' ? say('empty') : shown });
  write(context, name, margin, 94, { ...text, size: 26 });
  paintGrid(context, icons, margin, top, grid, look);
  return pngOf(canvas);
}

// Every board on one picture 1024 px wide, for a phone's photos: the
// heading "Passwords for …" with the name as shown, the legend two to a
// line, then the grids three to a row, each under its level, as the page
// shows them. `levels` holds each level's icons, level 1 first; `icons` is
// the engine's table of them, for the legend. 1024 by 2216 px for 15
// levels and 4 icons: about a phone's screen, upright. Resolves to a PNG
// blob.
export function sheetPicture(shown, levels, icons, look) {
  const width = 512;
  const margin = 24;
  const columns = 3;
  const gap = 16;
  const grid = (width - 2 * margin - (columns - 1) * gap) / columns;
  const head = 28;
  const legend = legendOf(icons);
  const swatch = 28;
  const legendTop = 76;
  const legendLine = 36;
  const legendWidth = (width - 2 * margin) / 2;
  const gridsTop = legendTop + Math.ceil(legend.length / 2) * legendLine + 12;
  const rows = Math.ceil(levels.length / columns);
  const { canvas, context } = canvasFor(
    width,
    gridsTop + rows * (head + grid + gap) - gap + margin,
    look,
  );
  const heading = say('passwords.heading', { name: shown === '' ? say('emptyName') : shown });
  write(context, heading, margin, 54, { size: 30, bold: true, width: width - 2 * margin, look });
  legend.forEach(({ icon, label }, k) => {
    const x = margin + (k % 2) * legendWidth;
    const y = legendTop + Math.floor(k / 2) * legendLine;
    paintTile(context, icon.letter, x, y, swatch, look);
    const room = legendWidth - swatch - 16;
    write(context, label, x + swatch + 8, y + 20, { size: 18, width: room, look });
  });
  levels.forEach((cells, n) => {
    const x = margin + (n % columns) * (grid + gap);
    const y = gridsTop + Math.floor(n / columns) * (head + grid + gap);
    const level = say('level', { level: n + 1 });
    write(context, level, x, y + 20, { size: 18, bold: true, width: grid, look });
    paintGrid(context, cells, x, y + head, grid, look);
  });
  return pngOf(canvas);
}

// The blob URL of the picture saved last, let go at the next one's.
let savedUrl = null;

// Hands on the PNG blob `picture` as the file `name`: to the share sheet,
// with `title`, where the browser can share files (and so to the phone's
// photos); saved as a file elsewhere, or where the sheet refuses it. The
// link that saves it is put a moment after `near`, where a click on it
// reaches (inside a modal view, within the view). Resolves to the status
// that says how it went.
export async function takePicture(picture, name, title, near) {
  const file = new File([picture], name, { type: 'image/png' });
  if (navigator.canShare?.({ files: [file] })) {
    try {
      await navigator.share({ files: [file], title });
      return say('take.sharedFile', { file: name });
    } catch (error) {
      if (error.name === 'AbortError') return say('take.notShared');
    }
  }
  if (savedUrl !== null) URL.revokeObjectURL(savedUrl);
  savedUrl = URL.createObjectURL(picture);
  const link = element('a');
  link.href = savedUrl;
  link.download = name;
  near.after(link);
  link.click();
  link.remove();
  return say('take.saved', { file: link.download });
}
