// The build of each language's page (pages.mjs) from a copy of the page's
// sources: sound catalogues make a page for each, and a new catalogue alone
// makes a new language's page, in every page's list; each kind of fault in a
// catalogue stops the build, names the fault, and leaves no page behind.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { folderOf, languagesIn } from '../catalogues.mjs';

const source = process.env.QUILLMAP_WEB_SOURCE;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-pages-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const sourceTags = languagesIn(path.join(source, 'messages')).map(({ tag }) => tag);

// The sources in a folder of their own (with package.json, which makes
// their .js files modules to Node), with `change` made to the
// catalogues (tag → function of the parsed catalogue; a tag with no
// catalogue gets a copy of French's); then the build's status, what it said,
// the pages it wrote, the files it listed and the pages' text by name.
function build(name, change = {}) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  for (const file of fs
    .readdirSync(source)
    .filter((each) => /\.(js|mjs|html|webmanifest|css)$/.test(each) || each === 'package.json'))
    fs.copyFileSync(path.join(source, file), path.join(dir, file));
  fs.cpSync(path.join(source, 'messages'), path.join(dir, 'messages'), { recursive: true });
  for (const [tag, edit] of Object.entries(change)) {
    const file = path.join(dir, 'messages', `${tag}.json`);
    const catalogue = JSON.parse(
      fs.readFileSync(fs.existsSync(file) ? file : path.join(dir, 'messages', 'fr.json'), 'utf8'),
    );
    edit(catalogue);
    fs.writeFileSync(file, JSON.stringify(catalogue));
  }
  const site = path.join(dir, 'site');
  const list = path.join(dir, 'pages.list');
  // The scripts stand for the bundle: their strings are its.
  const bundle = path.join(dir, 'bundle.js');
  fs.writeFileSync(
    bundle,
    fs
      .readdirSync(dir)
      .filter((file) => file.endsWith('.js'))
      .map((file) => fs.readFileSync(path.join(dir, file), 'utf8'))
      .join('\n'),
  );
  const run = spawnSync(
    process.execPath,
    [
      path.join(dir, 'pages.mjs'),
      site,
      '9.9',
      list,
      bundle,
      ...['first-visit.js', 'noscript.css', 'page.css', 'check.css'].map((file) =>
        path.join(dir, file),
      ),
    ],
    { encoding: 'utf8' },
  );
  const pages = fs.existsSync(site)
    ? fs.readdirSync(site, { recursive: true }).filter((f) => f.endsWith('index.html'))
    : [];
  const listed = fs.existsSync(list)
    ? fs.readFileSync(list, 'utf8').split('\n').filter(Boolean).sort()
    : [];
  const text = (page) => fs.readFileSync(path.join(site, page), 'utf8');
  return { status: run.status, said: run.stderr, pages: pages.sort(), listed, text };
}

// The pages and manifests of `tags`, as the build lists them.
const filesOf = (tags) =>
  tags
    .flatMap((tag) => [`${folderOf(tag)}index.html`, `${folderOf(tag)}manifest.webmanifest`])
    .sort();

test('sound catalogues make the page in each language', () => {
  const { status, said, pages, listed } = build('sound');
  assert.equal(status, 0, said);
  assert.deepEqual(pages, sourceTags.map((tag) => `${folderOf(tag)}index.html`).sort());
  assert.deepEqual(listed, filesOf(sourceTags));
});

// A language that the site does not have yet, by its tag and its name.
const [newTag, newName] = [
  ['nl', 'Nederlands'],
  ['sv', 'Svenska'],
  ['pl', 'Polski'],
].find(([tag]) => !sourceTags.includes(tag));

test("a new catalogue alone makes a new language, in its place in every page's list and alternates", () => {
  // French's catalogue, named anew, placed just after French, with the new
  // language's plural forms.
  const french = languagesIn(path.join(source, 'messages')).find(
    ({ tag }) => tag === 'fr',
  ).catalogue;
  const renamed = (c) => {
    c.language = newName;
    c['language.place'] = french['language.place'] + 1e-6;
    const forms = new Intl.PluralRules(newTag).resolvedOptions().pluralCategories;
    for (const [key, value] of Object.entries(c)) {
      if (typeof value === 'object')
        c[key] = Object.fromEntries(forms.map((form) => [form, value[form] ?? value.other]));
    }
  };
  const { status, said, pages, listed, text } = build('new-language', { [newTag]: renamed });
  assert.equal(status, 0, said);
  assert.ok(pages.includes(`${newTag}/index.html`), pages.join(' '));
  assert.deepEqual(listed, filesOf([...sourceTags, newTag]));
  const at = sourceTags.indexOf('fr') + 1;
  const order = [...sourceTags.slice(0, at), newTag, ...sourceTags.slice(at)];
  for (const page of pages) {
    const alternates = [...text(page).matchAll(/<link rel="alternate" hreflang="([^"]+)"/g)].map(
      (m) => m[1],
    );
    assert.deepEqual(alternates, [...order, 'x-default'], page);
    const names = [...text(page).matchAll(/<li><a [^>]*hreflang="([^"]+)"[^>]*>([^<]*)<\/a>/g)].map(
      (m) => m.slice(1),
    );
    assert.deepEqual(
      names.find(([tag]) => tag === newTag),
      [newTag, newName],
      page,
    );
    assert.deepEqual(
      names.map(([tag]) => tag),
      order,
      page,
    );
  }
  assert.match(
    text(`${newTag}/index.html`),
    new RegExp(`<html lang="${newTag}" data-site="\\.\\./">`),
  );
});

const faults = [
  {
    what: 'a key missing',
    change: { fr: (c) => delete c['check.clear'] },
    says: 'fr: no "check.clear"',
  },
  {
    what: 'a key English does not have',
    change: {
      de: (c) => {
        c['check.extra'] = 'Mehr';
      },
    },
    says: 'de: "check.extra" is not an English key',
  },
  {
    what: 'a placeholder renamed',
    change: {
      es: (c) => {
        c.level = 'Nivel {nivel}';
      },
    },
    says: 'es: "level" has not the placeholders {level}',
  },
  {
    what: 'a placeholder dropped',
    change: {
      ja: (c) => {
        c['check.yours'] = 'あなたのパスワードです。';
      },
    },
    says: 'ja: "check.yours" has not the placeholders {level}',
  },
  {
    what: 'a plural form missing',
    change: { ru: (c) => delete c['note.uncounted'].few },
    says: 'ru: "note.uncounted" has the forms',
  },
  {
    what: 'a plural form the language does not have',
    change: {
      ja: (c) => {
        c['note.uncounted'].one = '{characters}';
      },
    },
    says: 'ja: "note.uncounted" has the forms',
  },
  {
    what: 'a count given as one text',
    change: {
      it: (c) => {
        c['note.uncounted'] = '{characters}';
      },
    },
    says: 'it: "note.uncounted" has the forms',
  },
  {
    what: 'an English key that nothing uses',
    change: Object.fromEntries(
      sourceTags.map((tag) => [
        tag,
        (c) => {
          c['unused.text'] = 'Never said';
        },
      ]),
    ),
    says: 'en: "unused.text" is in no page and no script',
  },
  {
    what: 'a catalogue with no place',
    change: { de: (c) => delete c['language.place'] },
    says: 'de: "language.place" is not a number',
  },
  {
    what: 'a catalogue that does not name its language',
    change: {
      it: (c) => {
        c.language = '';
      },
    },
    says: 'it: "language" is not the language\'s name',
  },
  {
    what: 'a file name that is no language tag as written',
    change: {
      pt_br: (c) => {
        c.language = 'Português';
      },
    },
    says: "pt_br: the file's name is not a language tag",
  },
];
for (const [i, c] of faults.entries()) {
  test(`${c.what} stops the build, named, with no page made`, () => {
    const { status, said, pages } = build(`fault-${i}`, c.change);
    assert.equal(status, 1, said);
    assert.ok(said.includes(c.says), said);
    assert.deepEqual(pages, []);
  });
}
