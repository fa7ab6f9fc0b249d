// What the page says of the characters of the name read that give no code.
import { element } from './boards.js';

// A character as the note names it, its nodes: by its code, one that shows
// nothing (a joiner, a direction mark, a space of another kind); else in
// quotes, a combining mark on a dotted circle, isolated (<bdi>) inside them
// so that a right-to-left letter neither turns the quotes round nor moves
// the list.
export function characterName(character) {
  if (/^[\p{C}\p{Z}]/u.test(character) && !/^\p{M}/u.test(character))
    return [`U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`];
  return ['“', element('bdi', '', /^\p{M}/u.test(character) ? `\u25CC${character}` : character), '”'];
}

// The note's nodes, for the name read's `uncounted` characters and the
// `cut` one.
export function uncountedNote({ uncounted, cut }) {
  const nodes = [];
  if (uncounted.length > 0) {
    for (const part of new Intl.ListFormat('en').formatToParts(uncounted))
      nodes.push(...(part.type === 'element' ? characterName(part.value) : [part.value]));
    nodes.push(uncounted.length > 1 ? ' count for nothing.' : ' counts for nothing.');
  }
  if (cut)
    nodes.push(nodes.length > 0 ? ' ' : '', ...characterName(cut), ' does not fit whole and counts for nothing.');
  return nodes;
}
