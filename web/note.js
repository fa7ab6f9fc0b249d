// What the page says of the characters of the name read that give no code.
import { element } from './dom.js';
import { language, sayParts } from './messages.js';

// A character as the note names it, its nodes: by its code, one that shows
// nothing (a joiner, a direction mark, a space of another kind); else in
// quotes, a combining mark on a dotted circle, isolated (<bdi>) inside them
// so that a right-to-left letter neither turns the quotes round nor moves
// the list.
export function characterName(character) {
  if (/^[\p{C}\p{Z}]/u.test(character) && !/^\p{M}/u.test(character))
    return [`U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`];
  return sayParts('note.character', {
    character: element('bdi', '', /^\p{M}/u.test(character) ? `\u25CC${character}` : character),
  });
}

// The characters' names as a list in the page's language. Its Intl.ListFormat
// is made when a first list is, as a slow phone takes long to make it
// (bench/README.md).
let lists = null;
function listOf(characters) {
  lists ??= new Intl.ListFormat(language);
  return lists
    .formatToParts(characters)
    .flatMap((part) => (part.type === 'element' ? characterName(part.value) : [part.value]));
}

// The note's nodes, for the name read's `uncounted` characters and the
// `cut` one.
export function uncountedNote({ uncounted, cut }) {
  const none =
    uncounted.length > 0
      ? sayParts('note.uncounted', { characters: listOf(uncounted), count: uncounted.length })
      : [];
  const split = cut ? sayParts('note.cut', { character: characterName(cut) }) : [];
  return none.length > 0 && split.length > 0
    ? sayParts('note.both', { uncounted: none, cut: split })
    : [...none, ...split];
}
