// A board taken away from the large view: its block of the report copied as
// text, its level's link shared (or copied where the browser cannot share),
// or its picture saved as a PNG, drawn on a canvas from the page's own icon
// drawings. The view's status says how each went.
import { addressOf } from './address.js';
import { element } from './dom.js';
import { fileWords } from './download.js';
import { pictureFileOf } from './filenames.js';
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

// The board as a picture 1024 px wide, drawn at 512 and twice that scale,
// in the large view's colours: the level, the name as shown, then the grid.
// Resolves to a PNG blob.
function boardPicture(level, shown, icons, look) {
  const scale = 2;
  const side = Math.round(Math.sqrt(icons.length));
  const width = 512;
  const margin = 24;
  const gap = 8;
  const top = 112;
  const grid = width - 2 * margin;
  const cell = (grid - (side + 1) * gap) / side;
  const canvas = element('canvas');
  canvas.width = width * scale;
  canvas.height = (top + grid + margin) * scale;
  const context = canvas.getContext('2d');
  context.scale(scale, scale);
  context.fillStyle = look.page;
  context.fillRect(0, 0, width, top + grid + margin);
  context.fillStyle = look.text;
  context.font = 'bold 36px system-ui, sans-serif';
  context.fillText(say('level', { level }), margin, 56);
  context.font = '26px system-ui, sans-serif';
  context.fillText(say('large.name', { name: shown === '' ? say('empty') : shown }), margin, 94);
  context.strokeStyle = look.line;
  context.lineWidth = 4;
  context.beginPath();
  context.roundRect(margin + 2, top + 2, grid - 4, grid - 4, 12);
  context.stroke();
  icons.forEach((icon, k) => {
    const x = margin + gap + (k % side) * (cell + gap);
    const y = top + gap + Math.floor(k / side) * (cell + gap);
    context.fillStyle = look.tile;
    context.lineWidth = 3;
    context.beginPath();
    context.roundRect(x + 1.5, y + 1.5, cell - 3, cell - 3, 6);
    context.fill();
    context.stroke();
    paintIcon(context, icon.letter, x + 6, y + 6, cell - 12);
  });
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

// `view` is the large view (large.js); `current()` gives the board in it:
// { level, typed, shown, icons, text }, text being its block of the report.
// The view's buttons Copy, Share and Save image and its status are this
// module's.
export function setUpTake(view, current) {
  const status = document.getElementById('large-status');
  const tell = (text) => {
    status.textContent = text;
  };
  let pictureUrl = null;
  view.onClose(() => tell(''));

  // Resolves to whether the text went onto the clipboard.
  const copy = (text) =>
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(text))
      .then(
        () => true,
        () => false,
      );

  const act = (id, action) =>
    document.getElementById(id).addEventListener('click', () => {
      tell('');
      action(current());
    });

  act('large-copy', async ({ text }) => {
    tell(say((await copy(text)) ? 'take.copied' : 'take.noCopy'));
  });

  act('large-share', async ({ level, typed, shown }) => {
    const url = new URL(addressOf({ name: typed, level }), location.href).href;
    const title = say('take.shareTitle', { level, name: shown === '' ? say('emptyName') : shown });
    try {
      if (!navigator.share) throw new Error('no Web Share');
      await navigator.share({ title, url });
      tell(say('take.shared'));
      return;
    } catch (error) {
      if (error.name === 'AbortError') {
        tell(say('take.notShared'));
        return;
      }
    }
    tell((await copy(url)) ? say('take.linkCopied') : say('take.noShare', { url }));
  });

  // The picture to the share sheet (and so to the phone's photos) where the
  // browser can share files; saved as a file elsewhere, or if the sheet
  // refuses it.
  act('large-image', async ({ level, shown, icons }) => {
    const picture = await boardPicture(level, shown, icons, view.look());
    const name = pictureFileOf(shown, level, fileWords());
    const file = new File([picture], name, { type: 'image/png' });
    if (navigator.canShare?.({ files: [file] })) {
      try {
        await navigator.share({ files: [file], title: say('take.imageTitle', { level }) });
        tell(say('take.sharedFile', { file: name }));
        return;
      } catch (error) {
        if (error.name === 'AbortError') {
          tell(say('take.notShared'));
          return;
        }
      }
    }
    if (pictureUrl !== null) URL.revokeObjectURL(pictureUrl);
    pictureUrl = URL.createObjectURL(picture);
    const link = element('a');
    link.href = pictureUrl;
    link.download = name;
    // Beside the status, inside the modal view, so that it can be clicked.
    status.after(link);
    link.click();
    link.remove();
    tell(say('take.saved', { file: link.download }));
  });
}
