// Every board as one picture: "Save all as image", beside Print, draws the
// name, the legend and every level's grid on one PNG (picture.js) in the
// colours the page shows its boards in, and hands it to the share sheet or
// saves it, as the large view does one board's.
import { fileWords } from './download.js';
import { sheetFileOf } from './filenames.js';
import { say } from './messages.js';
import { sheetPicture, takePicture } from './picture.js';

// The colours of `board` (one of buildBoards'), as the screen shows them:
// the page behind it, its heading's text, and a cell's tile and line.
function lookOf({ button, cells }) {
  const cell = getComputedStyle(cells[0].cell);
  return {
    page: getComputedStyle(document.documentElement).backgroundColor,
    text: getComputedStyle(button).color,
    tile: cell.backgroundColor,
    line: cell.borderTopColor,
  };
}

// `current()` gives what the page shows: { shown, levels, icons, board },
// `levels` each level's icons, `icons` the engine's table of them and
// `board` one of the page's boards, for the colours. `tell(text)` says how
// it went where the player sees and hears it.
export function setUpSheet(button, current, tell) {
  button.addEventListener('click', async () => {
    tell('');
    const { shown, levels, icons, board } = current();
    const picture = await sheetPicture(shown, levels, icons, lookOf(board));
    const name = sheetFileOf(shown, fileWords());
    const title = say('boards.shareTitle', { name: shown === '' ? say('emptyName') : shown });
    tell(await takePicture(picture, name, title, button));
  });
}
