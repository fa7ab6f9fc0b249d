// Makes the site's page and manifest in each language from the English page
// (index.html), the manifest and each language's catalogue (messages/*.json,
// catalogues.mjs): English at the site's root, every other language in a
// folder of its own that shares the root's scripts, stylesheet and icons.
// Fails, and writes nothing, when a catalogue lacks a key of the English one
// or has one that it does not, when a text's {placeholders} differ from the
// English, or a count's text lacks a plural form of its language. Writes
// LIST, the files it made, one a line, by their names in the site.
//   node pages.mjs SITE VERSION LIST BUNDLE FIRST_VISIT NOSCRIPT_STYLESHEET STYLESHEET...
// BUNDLE is the page's script (quillmap.js), whose strings say which keys
// the scripts need; FIRST_VISIT the first-visit script (first-visit.js),
// as it goes into the root's page.
//
// In the page, {{key}} is the text of `key`, its {placeholders} filled from
// {{key name='markup'}}; @NAME@ is what the build puts in: the language,
// the way to the site's root, the stylesheets, the catalogue of the texts the
// scripts say, the other languages, the policy's hashes and the version.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { folderOf, identityFaultsOf, identityKeys, languagesIn, rootTag } from './catalogues.mjs';
import { reportFileOf } from './filenames.js';

const here = path.dirname(new URL(import.meta.url).pathname);
const read = (name) => fs.readFileSync(path.join(here, name), 'utf8');
const placeholders = (text) =>
  [...text.matchAll(/\{(\w+)\}/g)]
    .map((m) => m[1])
    .sort()
    .join(',');
const escaped = (text) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const hash = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;

// What is wrong with `catalogue` beside the English one, as lines.
function faultsOf(tag, catalogue, english) {
  const faults = [];
  for (const key of Object.keys(english).filter((each) => !identityKeys.includes(each))) {
    if (!Object.hasOwn(catalogue, key)) {
      faults.push(`${tag}: no "${key}"`);
      continue;
    }
    const text = catalogue[key];
    const forms = typeof text === 'object' ? text : { '': text };
    const wanted =
      typeof english[key] === 'object'
        ? new Intl.PluralRules(tag).resolvedOptions().pluralCategories
        : [''];
    if (
      typeof english[key] !== typeof text ||
      Object.keys(forms).sort().join() !== [...wanted].sort().join()
    )
      faults.push(
        `${tag}: "${key}" has the forms ${Object.keys(forms).join() || 'none'}, not ${wanted.join() || 'a text'}`,
      );
    const englishPlaces = placeholders(
      Object.values(typeof english[key] === 'object' ? english[key] : { '': english[key] })[0],
    );
    for (const [form, value] of Object.entries(forms)) {
      if (typeof value !== 'string' || placeholders(value) !== englishPlaces)
        faults.push(
          `${tag}: "${key}"${form && ` (${form})`} has not the placeholders {${englishPlaces}}`,
        );
    }
  }
  for (const key of Object.keys(catalogue)) {
    if (!Object.hasOwn(english, key)) faults.push(`${tag}: "${key}" is not an English key`);
  }
  return faults;
}

// The text of `key` for the page, its placeholders filled with `values`
// (markup as it stands).
function textOf(catalogue, key, values = {}) {
  if (typeof catalogue[key] !== 'string')
    throw new Error(`the page asks for "${key}", which no catalogue has as a text`);
  return escaped(catalogue[key]).replace(/\{(\w+)\}/g, (whole, name) => values[name] ?? whole);
}

// The page with its texts: plain {{key}} first, which the markup given to
// a {{key name='...'}} may hold too.
function withTexts(template, catalogue) {
  const plain = template.replace(/\{\{([\w.]+)\}\}/g, (_, key) => textOf(catalogue, key));
  return plain.replace(/\{\{([\w.]+)((?:\s+\w+='[^']*')+)\}\}/g, (_, key, given) => {
    const values = Object.fromEntries(
      [...given.matchAll(/(\w+)='([^']*)'/g)].map((m) => [m[1], m[2]]),
    );
    return textOf(catalogue, key, values);
  });
}

// The keys that the scripts say: those that the bundle names as a string.
function keysOfScripts(english, bundle) {
  const source = fs.readFileSync(bundle, 'utf8');
  return Object.keys(english).filter((key) =>
    ['"', "'", '`'].some((quote) => source.includes(`${quote}${key}${quote}`)),
  );
}

function build(siteRoot, version, list, bundle, firstVisit, noscript, ...stylesheets) {
  const languages = languagesIn(path.join(here, 'messages'));
  const english = languages.find(({ tag }) => tag === rootTag)?.catalogue;
  const faults = identityFaultsOf(languages);
  if (faults.length === 0) {
    faults.push(
      ...languages
        .filter(({ tag }) => tag !== rootTag)
        .flatMap(({ tag, catalogue }) => faultsOf(tag, catalogue, english)),
    );
  }
  const used =
    english === undefined
      ? new Set()
      : new Set(
          [
            ...read('index.html').matchAll(/\{\{([\w.]+)/g),
            ...read('manifest.webmanifest').matchAll(/\{\{([\w.]+)/g),
          ].map((m) => m[1]),
        );
  const said = english === undefined ? [] : keysOfScripts(english, bundle);
  for (const key of Object.keys(english ?? {})) {
    if (!identityKeys.includes(key) && !used.has(key) && !said.includes(key))
      faults.push(`${rootTag}: "${key}" is in no page and no script`);
  }
  if (faults.length > 0) {
    console.error(`The catalogues do not match:\n  ${faults.join('\n  ')}`);
    process.exit(1);
  }

  const styles = stylesheets.map((name) => fs.readFileSync(name, 'utf8').trim()).join('');
  const noscriptStyles = fs.readFileSync(noscript, 'utf8').trim();
  const choice = fs.readFileSync(firstVisit, 'utf8').trim();
  const made = [];
  for (const { tag, catalogue } of languages) {
    const root = tag === rootTag;
    const up = root ? '' : '../';
    const hrefOf = (other) => `${up}${folderOf(other)}` || './';
    const alternates = [
      ...languages.map(
        (other) => `<link rel="alternate" hreflang="${other.tag}" href="${hrefOf(other.tag)}">`,
      ),
      `<link rel="alternate" hreflang="x-default" href="${hrefOf(rootTag)}">`,
    ];
    const items = languages.map(
      (other) =>
        `<li><a href="${hrefOf(other.tag)}" hreflang="${other.tag}" lang="${other.tag}"` +
        `${other.tag === tag ? ' aria-current="page"' : ''}>${escaped(other.name)}</a></li>`,
    );
    const messages = Object.fromEntries(said.map((key) => [key, catalogue[key]]));
    // In the page, the stylesheets' addresses are the page's: a folder down,
    // they lead up to the root.
    const style = styles.replace(/url\((?!data:)/g, `url(${up}`);
    const fill = (template) =>
      withTexts(template, catalogue)
        .replaceAll('@LANG@', tag)
        .replaceAll('@SITE@', up)
        .replaceAll('@ROOT@', up || './')
        .replaceAll('@VERSION@', version)
        .replaceAll('@REPORT_FILE@', escaped(reportFileOf('', { empty: catalogue['file.empty'] })))
        .replace('@ALTERNATES@', alternates.join('\n'))
        .replace('@LANGUAGE_LIST@', items.join(''))
        .replace(
          '@STYLES@',
          `<style>${style}</style>\n<noscript><style>${noscriptStyles}</style></noscript>`,
        )
        .replace('@STYLE_HASHES@', `${hash(style)} ${hash(noscriptStyles)}`)
        .replace('@SCRIPT_HASHES@', root ? ` ${hash(choice)}` : '')
        .replace('@LANGUAGE_CHOICE@', root ? `<script>${choice}</script>` : '')
        .replace('@MESSAGES@', JSON.stringify(messages).replace(/</g, '\\u003c'));
    for (const file of ['index.html', 'manifest.webmanifest']) {
      const name = `${folderOf(tag)}${file}`;
      fs.mkdirSync(path.dirname(path.join(siteRoot, name)), { recursive: true });
      fs.writeFileSync(path.join(siteRoot, name), fill(read(file)));
      made.push(name);
    }
  }
  fs.writeFileSync(list, `${made.join('\n')}\n`);
}

if (process.argv[1] === new URL(import.meta.url).pathname) build(...process.argv.slice(2));
