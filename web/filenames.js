// The names of the files that the page saves, for the name as shown: the
// report, "quillmap-Simon.txt", a board's picture,
// "quillmap-Simon-level-7.png", and every board's on one,
// "quillmap-Simon-levels.png". A name is made safe for any file system: its
// letters (their marks too) and digits kept, any other character an
// underscore. `words` are the page's language's for the empty name, for a
// level and for every level ("file.empty", "file.level", "file.levels").
// The build names the empty name's report in each page with the same
// function (pages.mjs), so this module reads nothing of the page.
const stemOf = (shown, words) =>
  `quillmap-${shown === '' ? words.empty : shown.replace(/[^\p{L}\p{M}\p{N}]/gu, '_')}`;

export const reportFileOf = (shown, words) => `${stemOf(shown, words)}.txt`;

export const pictureFileOf = (shown, level, words) =>
  `${stemOf(shown, words)}-${words.level}-${level}.png`;

export const sheetFileOf = (shown, words) => `${stemOf(shown, words)}-${words.levels}.png`;
