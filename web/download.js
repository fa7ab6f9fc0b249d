// The download link: the report's file, made a moment after the typing
// stops (a blob URL costs more than the rest of a keystroke), and at once
// when anything is about to read the link.
import { say } from './messages.js';
// The start of a file's name for the name as shown, made safe for any file
// system: its letters (their marks too) and digits kept, any other character
// an underscore.
// "quillmap-Simon", and "quillmap-empty" for the empty name (its word in the
// page's language).
export function fileStem(shown) {
  return `quillmap-${shown === '' ? say('file.empty') : shown.replace(/[^\p{L}\p{M}\p{N}]/gu, '_')}`;
}

// Returns offer(report, now), which the page calls with each new report.
export function setUpDownload(link) {
  let url = null;
  let report = null;
  let timer = 0;
  function makeFile() {
    clearTimeout(timer);
    timer = 0;
    if (url !== null)
      URL.revokeObjectURL(url);
    url = URL.createObjectURL(new Blob([report], { type: 'text/plain' }));
    link.href = url;
  }
  // Every way to the link: any button or finger going down (a long press
  // opens the menu that copies or saves it), the menu itself, a middle
  // click, the keyboard's focus, and the click.
  for (const type of ['pointerdown', 'contextmenu', 'auxclick', 'focus', 'click'])
    link.addEventListener(type, () => timer && makeFile());
  return (next, now) => {
    report = next;
    clearTimeout(timer);
    timer = 0;
    if (now)
      makeFile();
    else
      timer = setTimeout(makeFile, 100);
  };
}
