// The download link: the report's file, made a moment after the typing
// stops (a blob URL costs more than the rest of a keystroke), and at once
// when anything is about to read the link. The link names the file it
// saves.
import { reportFileOf } from './filenames.js';
import { say } from './messages.js';

// The page's words for the files it names.
export const fileWords = () => ({
  empty: say('file.empty'),
  level: say('file.level'),
  levels: say('file.levels'),
});

// Returns offer(report, shown, now), which the page calls with each new
// report and the name as shown that it is for.
export function setUpDownload(link) {
  const label = link.querySelector('.file');
  let url = null;
  let report = null;
  let timer = 0;
  function makeFile() {
    clearTimeout(timer);
    timer = 0;
    if (url !== null) URL.revokeObjectURL(url);
    url = URL.createObjectURL(new Blob([report], { type: 'text/plain' }));
    link.href = url;
  }
  // Every way to the link: any button or finger going down (a long press
  // opens the menu that copies or saves it), the menu itself, a middle
  // click, the keyboard's focus, and the click.
  for (const type of ['pointerdown', 'contextmenu', 'auxclick', 'focus', 'click'])
    link.addEventListener(type, () => timer && makeFile());
  return (next, shown, now) => {
    report = next;
    link.download = reportFileOf(shown, fileWords());
    label.textContent = link.download;
    clearTimeout(timer);
    timer = 0;
    if (now) makeFile();
    else timer = setTimeout(makeFile, 100);
  };
}
