// The build of each language's page (pages.mjs) from a copy of the page's
// sources: sound catalogues make the eight pages; each kind of fault in a
// catalogue stops it, names the fault, and leaves no page behind.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const source = process.env.QUILLMAP_WEB_SOURCE;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-pages-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// The sources in a folder of their own, with `change` made to the
// catalogues (tag → function of the parsed catalogue); then the build's
// status, what it said and the pages it wrote.
function build(name, change = {}) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  for (const file of fs.readdirSync(source).filter((each) => /\.(js|mjs|html|webmanifest|css)$/.test(each)))
    fs.copyFileSync(path.join(source, file), path.join(dir, file));
  fs.cpSync(path.join(source, 'messages'), path.join(dir, 'messages'), { recursive: true });
  for (const [tag, edit] of Object.entries(change)) {
    const file = path.join(dir, 'messages', `${tag}.json`);
    const catalogue = JSON.parse(fs.readFileSync(file, 'utf8'));
    edit(catalogue);
    fs.writeFileSync(file, JSON.stringify(catalogue));
  }
  const site = path.join(dir, 'site');
  const run = spawnSync(process.execPath, [path.join(dir, 'pages.mjs'), site, '9.9', ...['noscript.css', 'page.css', 'check.css']
    .map((css) => path.join(dir, css))], { encoding: 'utf8' });
  const pages = fs.existsSync(site) ? fs.readdirSync(site, { recursive: true }).filter((f) => f.endsWith('index.html')) : [];
  return { status: run.status, said: run.stderr, pages: pages.sort() };
}

test('sound catalogues make the page in each of the eight languages', () => {
  const { status, said, pages } = build('sound');
  assert.equal(status, 0, said);
  assert.deepEqual(pages, ['de/index.html', 'es/index.html', 'fr/index.html', 'index.html', 'it/index.html',
                           'ja/index.html', 'pt-BR/index.html', 'ru/index.html']);
});

const faults = [
  { what: 'a key missing', change: { fr: (c) => delete c['check.clear'] }, says: 'fr: no "check.clear"' },
  { what: 'a key English does not have', change: { de: (c) => { c['check.extra'] = 'Mehr'; } },
    says: 'de: "check.extra" is not an English key' },
  { what: 'a placeholder renamed', change: { es: (c) => { c.level = 'Nivel {nivel}'; } },
    says: 'es: "level" has not the placeholders {level}' },
  { what: 'a placeholder dropped', change: { ja: (c) => { c['check.yours'] = 'あなたのパスワードです。'; } },
    says: 'ja: "check.yours" has not the placeholders {level}' },
  { what: 'a plural form missing', change: { ru: (c) => delete c['note.uncounted'].few },
    says: 'ru: "note.uncounted" has the forms' },
  { what: 'a plural form the language does not have', change: { ja: (c) => { c['note.uncounted'].one = '{characters}'; } },
    says: 'ja: "note.uncounted" has the forms' },
  { what: 'a count given as one text', change: { it: (c) => { c['note.uncounted'] = '{characters}'; } },
    says: 'it: "note.uncounted" has the forms' },
  { what: 'an English key that nothing uses', change: Object.fromEntries(
    ['en', 'es', 'pt-BR', 'fr', 'de', 'it', 'ja', 'ru'].map((tag) => [tag, (c) => { c['unused.text'] = 'Never said'; }])),
    says: 'en: "unused.text" is in no page and no script' },
];
for (const [i, c] of faults.entries()) {
  test(`${c.what} stops the build, named, with no page made`, () => {
    const { status, said, pages } = build(`fault-${i}`, c.change);
    assert.equal(status, 1, said);
    assert.ok(said.includes(c.says), said);
    assert.deepEqual(pages, []);
  });
}
