// The page's words in its language: the texts its scripts say, from the
// catalogue that the build puts in the page (the script "messages"), with
// counts and plurals as the language writes them.
const catalogue = JSON.parse(document.getElementById('messages')?.textContent || '{}');
export const language = document.documentElement.lang || 'en';
const plurals = new Intl.PluralRules(language);
// Made when a count is first written: on a slow phone the first
// Intl.NumberFormat costs more than the rest of the page's start
// (bench/README.md).
let numbers = null;

// The text of `key` in parts: its words, and in place of each {placeholder}
// the value of that name in `values`: a count ({count}) as the language
// writes numbers; a level's, a row's or a column's number in digits, as the
// game shows them; a node or an array of parts as it stands. A text with a
// count has a form for each plural; `values.count` picks one.
export function sayParts(key, values = {}) {
  const text = catalogue[key];
  const form = typeof text === 'object' ? (text[plurals.select(values.count)] ?? text.other) : text;
  return form.split(/\{(\w+)\}/).flatMap((part, i) => {
    if (i % 2 === 0) return part === '' ? [] : [part];
    const value = values[part];
    if (typeof value === 'number') return [part === 'count' ? formatCount(value) : String(value)];
    return [value].flat();
  });
}

// A count as the language writes it.
function formatCount(count) {
  numbers ??= new Intl.NumberFormat(language);
  return numbers.format(count);
}

// The text of `key` as a string, its values filled in.
export function say(key, values = {}) {
  return sayParts(key, values).join('');
}
