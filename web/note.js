// What the page says of the characters of the name read that give no code.
import { element } from './boards.js';

// A character as the note names it: in quotes, a combining mark on a dotted
// circle; by its code, one that shows nothing (a joiner, a direction mark, a
// space of another kind).
export function characterName(character) {
  if (/^\p{M}/u.test(character))
    return `“\u25CC${character}”`;
  if (/^[\p{C}\p{Z}]/u.test(character))
    return `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
  return `“${character}”`;
}

// The note's nodes, for the name read's `uncounted` characters and the
// `cut` one; each name isolated (<bdi>) so that right-to-left letters keep
// the list in order.
export function uncountedNote({ uncounted, cut }) {
  const isolated = (character) => element('bdi', '', characterName(character));
  const nodes = [];
  if (uncounted.length > 0) {
    for (const part of new Intl.ListFormat('en').formatToParts(uncounted))
      nodes.push(part.type === 'element' ? isolated(part.value) : part.value);
    nodes.push(uncounted.length > 1 ? ' count for nothing.' : ' counts for nothing.');
  }
  if (cut)
    nodes.push(nodes.length > 0 ? ' ' : '', isolated(cut), ' does not fit whole and counts for nothing.');
  return nodes;
}
