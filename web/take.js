// A board taken away from the large view: its block of the report copied as
// text, its level's link shared (or copied where the browser cannot share),
// or its picture shared or saved as a PNG (picture.js). The view's status
// says how each went.
import { addressOf } from './address.js';
import { fileWords } from './download.js';
import { pictureFileOf } from './filenames.js';
import { say } from './messages.js';
import { boardPicture, takePicture } from './picture.js';

// `view` is the large view (large.js); `current()` gives the board in it:
// { level, typed, shown, icons, text }, text being its block of the report.
// The view's buttons Copy, Share and Save image and its status are this
// module's.
export function setUpTake(view, current) {
  const status = document.getElementById('large-status');
  const tell = (text) => {
    status.textContent = text;
  };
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

  // The picture to the share sheet, or saved (picture.js).
  act('large-image', async ({ level, shown, icons }) => {
    const picture = await boardPicture(level, shown, icons, view.look());
    const name = pictureFileOf(shown, level, fileWords());
    tell(await takePicture(picture, name, say('take.imageTitle', { level }), status));
  });
}
