// The site's languages, which are its catalogues: one file per language in
// messages/, named by the language's tag (messages/nl.json for Dutch), which
// names its folder on the site too. Each catalogue names its language in
// itself ("language") and gives its place in the list ("language.place", a
// number; a tie goes by the tag). English is the root's language and the one
// every other catalogue is held against. Adding a language is adding its
// catalogue: the build, the service worker, the pages' alternates and
// language lists and the tests take the list from here.
import fs from 'node:fs';
import path from 'node:path';

// The language of the site's root.
export const rootTag = 'en';

// The keys that say which language a catalogue is, not what the page says.
export const identityKeys = ['language', 'language.place'];

// The languages of the catalogues in `folder`, in their order, the root's
// first: [{ tag, name, catalogue }].
export function languagesIn(folder) {
  const languages = fs
    .readdirSync(folder)
    .filter((file) => file.endsWith('.json'))
    .map((file) => {
      const tag = file.slice(0, -'.json'.length);
      const catalogue = JSON.parse(fs.readFileSync(path.join(folder, file), 'utf8'));
      return { tag, name: catalogue.language, place: catalogue['language.place'], catalogue };
    });
  const rank = (language) => (language.tag === rootTag ? -Infinity : language.place);
  languages.sort((x, y) => rank(x) - rank(y) || (x.tag < y.tag ? -1 : 1));
  return languages.map(({ tag, name, catalogue }) => ({ tag, name, catalogue }));
}

// What is wrong with the languages' identities, as lines: a name that is no
// text, a place that is no number, a tag that Intl does not know.
export function identityFaultsOf(languages) {
  const faults = [];
  for (const { tag, catalogue } of languages) {
    if (typeof catalogue.language !== 'string' || catalogue.language === '')
      faults.push(`${tag}: "language" is not the language's name`);
    if (!Number.isFinite(catalogue['language.place']))
      faults.push(`${tag}: "language.place" is not a number`);
    try {
      if (Intl.getCanonicalLocales(tag)[0] !== tag)
        faults.push(
          `${tag}: the file's name is not a language tag as written (${Intl.getCanonicalLocales(tag)[0]})`,
        );
    } catch {
      faults.push(`${tag}: the file's name is not a language tag`);
    }
  }
  if (!languages.some(({ tag }) => tag === rootTag))
    faults.push(`${rootTag}: no catalogue of the root's language`);
  return faults;
}

// The folder of `tag`'s page in the site, '' for the root's.
export const folderOf = (tag) => (tag === rootTag ? '' : `${tag}/`);

// The folders of the pages of the languages in `folder`, in their order, the
// root's ('') first.
export const foldersIn = (folder) => languagesIn(folder).map(({ tag }) => folderOf(tag));
