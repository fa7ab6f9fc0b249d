// Makes the site's page and manifest in each language from the English page
// (index.html), the manifest and each language's catalogue (messages/*.json):
// English at the site's root, every other language in a folder of its own
// that shares the root's scripts, stylesheet and icons. Fails, and writes
// nothing, when a catalogue lacks a key of the English one or has one that
// it does not, when a text's {placeholders} differ from the English, or a
// count's text lacks a plural form of its language.
//   node pages.mjs SITE VERSION NOSCRIPT_STYLESHEET STYLESHEET...
//
// In the page, {{key}} is the text of `key`, its {placeholders} filled from
// {{key name='markup'}}; @NAME@ is what the build puts in: the language,
// the way to the site's root, the stylesheets, the catalogue of the texts the
// scripts say, the other languages, the policy's hashes and the version.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

// The languages, English first: each by its tag, which names its folder.
export const languages = ['en', 'es', 'pt-BR', 'fr', 'de', 'it', 'ja', 'ru'];

const here = path.dirname(new URL(import.meta.url).pathname);
const read = (name) => fs.readFileSync(path.join(here, name), 'utf8');
const catalogueOf = (tag) => JSON.parse(read(`messages/${tag}.json`));
const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort().join(',');
const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const hash = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;

// What is wrong with `catalogue` beside the English one, as lines.
function faultsOf(tag, catalogue, english) {
  const faults = [];
  for (const key of Object.keys(english)) {
    if (!Object.hasOwn(catalogue, key)) {
      faults.push(`${tag}: no "${key}"`);
      continue;
    }
    const text = catalogue[key];
    const forms = typeof text === 'object' ? text : { '': text };
    const wanted = typeof english[key] === 'object' ? new Intl.PluralRules(tag).resolvedOptions().pluralCategories : [''];
    if (typeof english[key] !== typeof text || Object.keys(forms).sort().join() !== [...wanted].sort().join())
      faults.push(`${tag}: "${key}" has the forms ${Object.keys(forms).join() || 'none'}, not ${wanted.join() || 'a text'}`);
    const englishPlaces = placeholders(Object.values(typeof english[key] === 'object' ? english[key] : { '': english[key] })[0]);
    for (const [form, value] of Object.entries(forms)) {
      if (typeof value !== 'string' || placeholders(value) !== englishPlaces)
        faults.push(`${tag}: "${key}"${form && ` (${form})`} has not the placeholders {${englishPlaces}}`);
    }
  }
  for (const key of Object.keys(catalogue)) {
    if (!Object.hasOwn(english, key))
      faults.push(`${tag}: "${key}" is not an English key`);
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
    const values = Object.fromEntries([...given.matchAll(/(\w+)='([^']*)'/g)].map((m) => [m[1], m[2]]));
    return textOf(catalogue, key, values);
  });
}

// The keys that the scripts say: those named in their sources as a string.
function keysOfScripts(english) {
  const sources = fs.readdirSync(here).filter((name) => name.endsWith('.js') && name !== 'sw.js').map(read).join('\n');
  return Object.keys(english).filter((key) => sources.includes(`'${key}'`));
}

// The script that sends a first visit to the root on to the language the
// browser puts first, if the site has it, and any later one to the language
// the player picked; it runs before anything shows, and hides the page
// while it goes. A language just picked in this tab is one whose page has
// not opened yet: the root, picked, stays. `folders` are the other
// languages' tags.
function languageChoice(folders) {
  return `(()=>{const o=${JSON.stringify(folders)};try{const f=location.pathname.replace(/[^/]*$/,""),` +
    'k=`quillmap.language ${f}`;' +
    'let t=sessionStorage.getItem(`quillmap.language picked ${f}`)===null?localStorage.getItem(k):"en";' +
    'if(t===null&&localStorage.getItem(`${k} offered`)===null){' +
    'localStorage.setItem(`${k} offered`,"1");for(const l of navigator.languages??[]){const p=l.toLowerCase(),' +
    'f=["en",...o].find(a=>a.toLowerCase()===p)??["en",...o].find(a=>a.split("-")[0]===p.split("-")[0]);if(f){t=f;break}}}' +
    'if(o.includes(t)){document.documentElement.hidden=true;' +
    'location.replace(`${t}/${location.protocol==="file:"?"index.html":""}${location.hash}`)}}catch{}})()';
}

function build(siteRoot, version, noscript, ...stylesheets) {
  const english = catalogueOf('en');
  const catalogues = Object.fromEntries(languages.map((tag) => [tag, catalogueOf(tag)]));
  const faults = languages.slice(1).flatMap((tag) => faultsOf(tag, catalogues[tag], english));
  const used = new Set([...read('index.html').matchAll(/\{\{([\w.]+)/g), ...read('manifest.webmanifest').matchAll(/\{\{([\w.]+)/g)]
    .map((m) => m[1]));
  const said = keysOfScripts(english);
  for (const key of Object.keys(english)) {
    if (key !== 'language' && !used.has(key) && !said.includes(key))
      faults.push(`en: "${key}" is in no page and no script`);
  }
  if (faults.length > 0) {
    console.error(`The catalogues do not match:\n  ${faults.join('\n  ')}`);
    process.exit(1);
  }

  const styles = stylesheets.map((name) => fs.readFileSync(name, 'utf8').trim()).join('');
  const noscriptStyles = fs.readFileSync(noscript, 'utf8').trim();
  const choice = languageChoice(languages.slice(1));
  for (const tag of languages) {
    const catalogue = catalogues[tag];
    const root = tag === 'en';
    const up = root ? '' : '../';
    const folderOf = (other) => (other === 'en' ? up || './' : `${up}${other}/`);
    const alternates = [...languages.map((other) => `<link rel="alternate" hreflang="${other}" href="${folderOf(other)}">`),
                        `<link rel="alternate" hreflang="x-default" href="${folderOf('en')}">`];
    const list = languages.map((other) => `<li><a href="${folderOf(other)}" hreflang="${other}" lang="${other}"` +
                                          `${other === tag ? ' aria-current="page"' : ''}>${escaped(catalogues[other].language)}</a></li>`);
    const messages = Object.fromEntries(said.map((key) => [key, catalogue[key]]));
    // In the page, the stylesheets' addresses are the page's: a folder down,
    // they lead up to the root.
    const style = styles.replace(/url\((?!data:)/g, `url(${up}`);
    const fill = (template) => withTexts(template, catalogue)
      .replaceAll('@LANG@', tag)
      .replaceAll('@SITE@', up)
      .replaceAll('@ROOT@', up || './')
      .replaceAll('@VERSION@', version)
      .replace('@ALTERNATES@', alternates.join('\n'))
      .replace('@LANGUAGE_LIST@', list.join(''))
      .replace('@STYLES@', `<style>${style}</style>\n<noscript><style>${noscriptStyles}</style></noscript>`)
      .replace('@STYLE_HASHES@', `${hash(style)} ${hash(noscriptStyles)}`)
      .replace('@SCRIPT_HASHES@', root ? ` ${hash(choice)}` : '')
      .replace('@LANGUAGE_CHOICE@', root ? `<script>${choice}</script>` : '')
      .replace('@MESSAGES@', JSON.stringify(messages).replace(/</g, '\\u003c'));
    const folder = root ? siteRoot : path.join(siteRoot, tag);
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'index.html'), fill(read('index.html')));
    fs.writeFileSync(path.join(folder, 'manifest.webmanifest'), fill(read('manifest.webmanifest')));
  }
}

if (process.argv[1] === new URL(import.meta.url).pathname)
  build(...process.argv.slice(2));
