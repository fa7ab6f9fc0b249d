// The page in each of its languages, served from 127.0.0.1: the same grids
// and the same English report in every one, the check's verdicts, the large
// view and the saved picture in the page's own words, and no English text
// left on a page in another language; the first visit sent on to the
// browser's language, once, and the language picked from the footer kept.
// The words expected are the catalogues' (QUILLMAP_MESSAGES), their
// placeholders filled here.
import {
  axeViolations,
  checkBoard,
  focus,
  openPage,
  shownGrids,
  startBoth,
  stopBoth,
  textOf,
  type,
  unless,
  until,
  waitForBoards,
} from './browser.mjs';
import { decodePng, downloaded, gridsOf, nativeReport } from './reports.mjs';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { folderOf as folderIn, identityKeys, languagesIn, rootTag } from '../catalogues.mjs';

// The site's languages, in their order: its catalogues.
const languages = languagesIn(process.env.QUILLMAP_MESSAGES);
const tags = languages.map(({ tag }) => tag);
const catalogues = Object.fromEntries(languages.map(({ tag, catalogue }) => [tag, catalogue]));
const folderOf = (tag) => `/${folderIn(tag)}`;

// The text of `key` in the language of `tag`, each {placeholder} filled
// from `values`, numbers as the language writes them; `count` picks the
// plural form.
function words(tag, key, values = {}) {
  const text = catalogues[tag][key];
  const form =
    typeof text === 'object' ? text[new Intl.PluralRules(tag).select(values.count)] : text;
  return form.replace(/\{(\w+)\}/g, (_, name) => {
    const value = values[name];
    assert.notEqual(value, undefined, `${tag} ${key}: no value for {${name}}`);
    return typeof value === 'number' ? new Intl.NumberFormat(tag).format(value) : value;
  });
}

// The English texts in pieces, split at their placeholders: those of four
// characters or more with a letter in them. The languages' own names are
// left out, as the footer names every language in itself.
const textsOf = (catalogue) =>
  Object.entries(catalogue)
    .filter(([key]) => !identityKeys.includes(key))
    .flatMap(([, value]) => (typeof value === 'object' ? Object.values(value) : [value]));
const fragmentsOf = (text) =>
  text.split(/\{\w+\}/).filter((piece) => piece.length >= 4 && /\p{L}/u.test(piece));
const englishFragments = [...new Set(textsOf(catalogues.en).flatMap(fragmentsOf))];

// The English pieces found in `seen`, the texts gathered from a page.
const englishIn = (seen) =>
  englishFragments.filter((piece) => seen.some((text) => text.includes(piece)));
// Those of them that the language of `tag` does not use itself.
const leftIn = (tag, seen) =>
  englishIn(seen).filter((piece) => !textsOf(catalogues[tag]).some((t) => t.includes(piece)));

// Everything a player sees or hears of the page as it stands: its text
// (not its scripts' or styles'), the text alternatives, labels, hints and
// tooltips, its title and description.
const gather = (page) =>
  page.evaluate(() => {
    const seen = [document.title, document.querySelector('meta[name="description"]').content];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      if (!node.parentElement.closest('script, style')) seen.push(node.data);
    }
    for (const name of ['aria-label', 'placeholder', 'title', 'alt']) {
      for (const element of document.querySelectorAll(`[${name}]`))
        seen.push(element.getAttribute(name));
    }
    return seen;
  });

let browser;
let server;
before(async () => ({ browser, server } = await startBoth()));
after(() => stopBoth(browser, server));

async function setCell(page, k, key) {
  await focus(page, `#check [data-cell="${k}"]`);
  await page.press(key);
}

const typed = 'Zoë';

// A verdict of each kind, reached from the one before: `go` sets the grid
// and the name, `says` is what the verdict must then say, given the name
// that it names. The empty name's level 1 grid is 'H  W' 'A  H' '    '
// ' H  '.
const verdicts = [
  {
    what: "the typed name's own",
    go: async (page) => checkBoard(page, 5),
    says: (tag) => words(tag, 'check.yours', { level: 5 }),
  },
  {
    what: "another name's",
    go: async (page) => {
      await type(page, 'Quill');
      await checkBoard(page, 7);
      await type(page, typed);
    },
    says: (tag, name) =>
      words(tag, 'check.notYours', {
        verdict: words(tag, 'check.forName', { level: 7, name }),
        level: 7,
      }),
  },
  {
    what: "the empty name's",
    go: async (page) => {
      await type(page, '');
      await checkBoard(page, 1);
    },
    says: (tag) => words(tag, 'check.forEmptyName', { level: 1, name: words(tag, 'emptyName') }),
  },
  {
    what: 'one cell wrong',
    go: (page) => setCell(page, 4, 'H'),
    says: (tag) =>
      words(tag, 'check.notAPassword', {
        reason: words(tag, 'check.reason.neverHeart', { row: 2, column: 1 }),
      }),
  },
  {
    what: 'no name for its level',
    go: async (page) => {
      await setCell(page, 4, 'a');
      await setCell(page, 3, 'a');
      await setCell(page, 9, 'h');
    },
    says: (tag) =>
      words(tag, 'check.notAPassword', { reason: words(tag, 'check.reason.noName', { level: 1 }) }),
  },
];

for (const tag of tags) {
  test(
    `${folderOf(tag)}: the console's grids and report, its own words for the check, the large view and the ` +
      'picture, its links to every language, and no English of the page left',
    async () => {
      const context = await browser.newContext({ width: 800, height: 900 });
      const page = await openPage(context, `${server.origin}${folderOf(tag)}`);
      const { origin } = server;
      assert.equal(await page.evaluate(() => document.documentElement.lang), tag);

      // A player's first questions, in the player's words: which characters
      // count, and which letter sets each icon in the check.
      const rule = await textOf(page, '#name-rule');
      for (const mark of ['A', 'Z', '1', '9'])
        assert.match(
          rule,
          new RegExp(`(?<![\\p{L}\\p{N}])${mark}(?![\\p{L}\\p{N}])`, 'u'),
          `${tag}: ${mark}`,
        );
      const keys = await textOf(page, '#check-keys');
      for (const [letter, key] of [
        ['A', 'icon.axe'],
        ['W', 'icon.holyWater'],
        ['H', 'icon.heart'],
      ])
        assert.match(
          keys,
          new RegExp(`${letter}\\s*[=＝]\\s*${words(tag, key)}`),
          `${tag}: ${letter}`,
        );

      // Every page links every language, English for any other, and names
      // each in itself in the footer.
      assert.deepEqual(
        await page.$$eval('link[rel="alternate"][hreflang]', (links) =>
          links.map((l) => [l.hreflang, l.href]),
        ),
        [...tags, 'x-default'].map((other) => [
          other,
          `${origin}${folderOf(other === 'x-default' ? rootTag : other)}`,
        ]),
      );
      assert.deepEqual(
        await page.$$eval('footer nav.languages a', (links) =>
          links.map((a) => [
            a.textContent,
            a.lang,
            a.hreflang,
            a.href,
            a.getAttribute('aria-current'),
          ]),
        ),
        tags.map((other) => [
          catalogues[other].language,
          other,
          other,
          `${origin}${folderOf(other)}`,
          other === tag ? 'page' : null,
        ]),
      );
      assert.equal(
        await page.$eval('footer nav.languages', (nav) => nav.getAttribute('aria-label')),
        words(tag, 'languages'),
      );

      // The download's label names the file that it saves: the empty name's
      // until a name is read.
      assert.equal(
        await textOf(page, 'a#download'),
        words(tag, 'download', { file: `quillmap-${words(tag, 'file.empty')}.txt` }),
      );
      assert.equal(await textOf(page, '#sheet-image'), words(tag, 'boards.image'));
      const seen = [];
      await type(page, typed);
      assert.equal(
        await textOf(page, 'a#download'),
        words(tag, 'download', { file: `quillmap-${typed}.txt` }),
      );
      const report = nativeReport(typed);
      assert.deepEqual(
        (await shownGrids(page)).map(([, cells]) => cells),
        gridsOf(report),
      );
      assert.ok((await downloaded(page)).equals(report), "the download is the console's report");
      assert.equal(
        await textOf(page, '#uncounted'),
        words(tag, 'note.uncounted', {
          count: 1,
          characters: words(tag, 'note.character', { character: 'ë' }),
        }),
      );
      seen.push(...(await gather(page)));
      assert.deepEqual(await axeViolations(page), [], 'axe-core');

      // The large view, and what Copy says.
      await page.click('[data-level="3"] button');
      await page.waitFor(() => document.getElementById('large').open);
      assert.deepEqual(
        await page.evaluate(() => [
          ...[
            'large-title',
            'large-copy',
            'large-share',
            'large-image',
            'large-check',
            'large-close',
          ].map((id) => document.getElementById(id).textContent),
          document.getElementById('large-name').parentElement.textContent,
          ...['large-previous', 'large-next'].map((id) =>
            document.getElementById(id).getAttribute('aria-label'),
          ),
        ]),
        [
          words(tag, 'level', { level: 3 }),
          ...['copy', 'share', 'image', 'check', 'close'].map((key) => words(tag, `large.${key}`)),
          words(tag, 'large.name', { name: typed }),
          words(tag, 'large.previous'),
          words(tag, 'large.next'),
        ],
      );
      await page.click('#large-copy');
      const copied = await page.waitFor(() => document.getElementById('large-status').textContent);
      assert.ok([words(tag, 'take.copied'), words(tag, 'take.noCopy')].includes(copied), copied);
      seen.push(...(await gather(page)));
      await page.press('Escape');
      await page.waitFor(() => !document.getElementById('large').open);

      for (const { what, go, says } of verdicts) {
        await go(page);
        const { name, text } = await page.$eval('#check-verdict', (v) => ({
          name: v.dataset.verdictName,
          text: v.textContent,
        }));
        assert.equal(text, says(tag, name), what);
        seen.push(...(await gather(page)));
      }

      // The manifest that the page links, in its language.
      const manifest = await page.evaluate(
        (href) => fetch(href).then((response) => response.json()),
        await page.waitFor(() => document.querySelector('link[rel="manifest"]')?.href),
      );
      assert.deepEqual(
        [manifest.name, manifest.description],
        [words(tag, 'title'), words(tag, 'tagline')],
      );
      seen.push(manifest.name, manifest.description, manifest.short_name);

      // The saved picture, its texts recorded as the canvas is handed them;
      // last, as MiniBrowser makes room for its downloads once a picture is
      // saved, and the page moves under the next click.
      await type(page, typed);
      await page.click('[data-level="3"] button');
      await page.evaluate(() => {
        window.drawn = [];
        const fillText = CanvasRenderingContext2D.prototype.fillText;
        CanvasRenderingContext2D.prototype.fillText = function (text, ...at) {
          window.drawn.push(String(text));
          return fillText.call(this, text, ...at);
        };
      });
      const picture = await page.download(() => page.click('#large-image'));
      const file = `quillmap-${typed}-${words(tag, 'file.level')}-3.png`;
      assert.equal(picture.name, file);
      assert.equal(decodePng(picture.bytes).width, 1024);
      assert.deepEqual(await page.evaluate(() => window.drawn), [
        words(tag, 'level', { level: 3 }),
        words(tag, 'large.name', { name: typed }),
      ]);
      assert.equal(await textOf(page, '#large-status'), words(tag, 'take.saved', { file }));
      seen.push(...(await gather(page)));

      if (tag === 'en') {
        // The same gathering finds the English page's words where they are:
        // text, labels, hints, the title and the description, the note, the
        // status and each verdict.
        const expected = [
          'title',
          'description',
          'name.placeholder',
          'languages',
          'large.previous',
          'tagline',
          'check.yours',
          'check.forName',
          'check.notYours',
          'check.forEmptyName',
          'check.notAPassword',
          'check.reason.neverHeart',
          'check.reason.noName',
          'take.saved',
          'large.copy',
          'boards.image',
        ]
          .map((key) => catalogues.en[key])
          .concat(catalogues.en['note.uncounted'].one, copied);
        const found = englishIn(seen);
        assert.deepEqual(
          expected.flatMap(fragmentsOf).filter((piece) => !found.includes(piece)),
          [],
        );
      } else {
        assert.deepEqual(leftIn(tag, seen), [], `English on the ${tag} page`);
        // An English text the page were to leave would be caught.
        await page.evaluate((text) => {
          document.getElementById('check-clear').title = text;
        }, catalogues.en['large.close']);
        assert.deepEqual(leftIn(tag, await gather(page)), [catalogues.en['large.close']]);
      }
      await context.close();
    },
  );
}

// Resolves once the page shows its boards at `where` (a path), through any
// redirect, to its address's fragment, its language and whether it is
// hidden.
async function landing(page, where) {
  // While the page goes, the old one may answer no more.
  await until(
    async () => new URL(await page.url().catch(() => 'about:blank')).pathname === where,
    `the page at ${where}`,
  );
  await waitForBoards(page);
  return page.evaluate(() => [
    location.pathname,
    location.hash,
    document.documentElement.lang,
    document.documentElement.hidden,
  ]);
}

const firstVisits = [
  { languages: ['fr-CA', 'en'], hash: '#name=Zoe&level=3', lands: 'fr' },
  { languages: ['en-GB', 'de'], hash: '#name=Zoe', lands: 'en' },
  { languages: ['pt-PT'], hash: '', lands: 'pt-BR' },
  { languages: ['es-MX', 'ru'], hash: '#name=&level=2', lands: 'es' },
  { languages: ['ja'], hash: '', lands: 'ja' },
  { languages: ['zu', 'IT'], hash: '', lands: 'it' },
];
test(
  "a first visit to the root goes on to the browser's first language that the site has, keeping the address's " +
    'name and level, and only once',
  unless('beforeScripts'),
  async () => {
    for (const { languages, hash, lands } of firstVisits) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.beforeScripts(
        `Object.defineProperty(Navigator.prototype, 'languages', ` +
          `{ configurable: true, get: () => ${JSON.stringify(languages)} })`,
      );
      await page.goto(`${server.origin}/${hash}`);
      assert.deepEqual(
        await landing(page, folderOf(lands)),
        [folderOf(lands), hash, lands, false],
        languages.join(),
      );
      // Offered once: the root stays English from then on (with the name
      // kept from the visit before).
      await page.goto(`${server.origin}/`);
      assert.deepEqual(
        (await landing(page, '/')).filter((_, i) => i !== 1),
        ['/', 'en', false],
        languages.join(),
      );
      await context.close();
    }
  },
);

// The service worker keeps every language's page and manifest, so that
// each opens offline.
test("the service worker names every language's page and manifest", async () => {
  const worker = await (await fetch(`${server.origin}/sw.js`)).text();
  const named = [...worker.matchAll(/"([^"]+)":"[0-9a-f]{64}"/g)].map((m) => m[1]);
  const wanted = tags.flatMap((tag) => [
    `${folderIn(tag)}index.html`,
    `${folderIn(tag)}manifest.webmanifest`,
  ]);
  assert.deepEqual(
    wanted.filter((name) => !named.includes(name)),
    [],
    named.join(' '),
  );
});

// A level opened here is the level reached for the name, where a page
// opened for it later opens: a context of its own keeps it from the test
// after this one.
test('each language link carries the address as it is, for a middle-click or a copied link too', async () => {
  const context = await browser.newContext();
  const page = await openPage(context, `${server.origin}/`);
  await type(page, 'Simon');
  const hash = await page.waitFor(() => location.hash.startsWith('#name=Simon') && location.hash);
  // A level opened goes with it, once the page has followed it.
  const carrying = (wanted) =>
    page.waitFor(
      (address) =>
        [...document.querySelectorAll('footer nav.languages a')].every(
          (a) => new URL(a.href).hash === address,
        ),
      wanted,
    );
  await carrying(hash);
  await page.click('#level-links a[href$="level=4"]');
  await carrying('#name=Simon&level=4');
  await page.evaluate(() => history.back());
  await carrying(hash);
  await context.close();
});

test("the language picked in the footer opens with the address's name, and the root opens in it from then on", async () => {
  const context = await browser.newContext();
  const { origin } = server;
  const page = await openPage(context, `${origin}/`);
  await type(page, 'Simon');
  const hash = await page.waitFor(() => location.hash.startsWith('#name=Simon') && location.hash);
  await page.waitFor(
    (address) =>
      [...document.querySelectorAll('footer nav.languages a')].every(
        (a) => new URL(a.href).hash === address,
      ),
    hash,
  );
  await page.click('footer nav.languages a[hreflang="de"]');
  assert.deepEqual(await landing(page, '/de/'), ['/de/', hash, 'de', false]);
  assert.equal(await page.$eval('input#name', (input) => input.value), 'Simon');

  const later = await context.newPage();
  await later.goto(`${origin}/#name=Bob`);
  assert.deepEqual(await landing(later, '/de/'), ['/de/', '#name=Bob', 'de', false]);
  await later.click('footer nav.languages a[hreflang="en"]');
  assert.deepEqual(await landing(later, '/'), ['/', '#name=Bob', 'en', false]);

  const last = await context.newPage();
  await last.goto(`${origin}/`);
  assert.deepEqual(
    (await landing(last, '/')).filter((_, i) => i !== 1),
    ['/', 'en', false],
  );
  await context.close();
});
