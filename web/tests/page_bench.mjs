// The page's cost: its weight, the time from navigation until the boards are
// drawn, and the time from a keystroke until they are updated (and of that,
// the page's own work from its input handler on), in headless Chromium or
// the engine QUILLMAP_ENGINE names. Then, in Chromium at 4x CPU (a slow
// phone), the page against itself stripped of its scripts, both served in
// the same run: a keystroke's next paint (Event Timing) and a cold load to
// level 1's board painted against the stripped page's first paint. A
// benchmark, not a test: it prints figures and checks nothing.
//   node tests/page_bench.mjs   (from the web build folder)
//   QUILLMAP_BENCH_BEFORE=OTHER/build-web/site node tests/page_bench.mjs   (and another build beside it)
//   QUILLMAP_BENCH_LANGUAGES="es ja" node tests/page_bench.mjs   (the slow phone's figures for those
//                                 languages' pages too)
import { engine, focus, launch, openPage, serve, siteDir } from './browser.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const spread = (values) =>
  `median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, ` +
  `max ${Math.max(...values).toFixed(1)}; ${values.length})`;

// The files every language shares, then each language's page and manifest,
// and what a page takes with all that it loads.
const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
const own = ['index.html', 'manifest.webmanifest'];
const isFile = (name) => fs.statSync(path.join(siteDir, name)).isFile();
let shared = 0;
for (const name of fs.readdirSync(siteDir).filter((each) => isFile(each) && !own.includes(each))) {
  console.log(
    `${name}: ${fs.statSync(path.join(siteDir, name)).size} bytes, ${gzipped(path.join(siteDir, name))} gzipped`,
  );
  shared += gzipped(path.join(siteDir, name));
}
for (const folder of ['', ...fs.readdirSync(siteDir).filter((each) => !isFile(each))]) {
  const sizes = own.map((name) => gzipped(path.join(siteDir, folder, name)));
  console.log(
    `/${folder}: page ${sizes[0]}, manifest ${sizes[1]}; with the shared files ${shared + sizes[0] + sizes[1]} ` +
      'bytes gzipped',
  );
}

const browser = await launch();
const server = await serve();
const context = await browser.newContext();

const loads = [];
for (let i = 0; i < 20; ++i) {
  const page = await openPage(context, `${server.origin}/`);
  loads.push(await page.evaluate(() => performance.getEntriesByName('boards-drawn')[0].startTime));
  await page.close();
}
console.log(`load, navigation to boards drawn: ${spread(loads)}`);

const page = await openPage(context, `${server.origin}/`);
await focus(page, 'input#name');
const keys =
  'SimonBelmontTrevorBelmontSyphaBelnadesAlucardRichterMariaRenardJusteBelmontShanoaJonathanMorris';
for (let i = 0; i < 100; ++i) await page.press(i % 10 === 9 ? 'Backspace' : keys[i % keys.length]);
for (const [name, what] of [
  ['update', 'keystroke to boards updated'],
  ['update-work', "the page's own part"],
]) {
  const updates = await page.evaluate(
    (measure) => performance.getEntriesByName(measure).map((m) => m.duration),
    name,
  );
  console.log(
    `typing, ${what}: median ${median(updates).toFixed(2)} ms ` +
      `(max ${Math.max(...updates).toFixed(2)}; ${updates.length} keystrokes)`,
  );
}
await context.close();

// The site beside itself stripped of its scripts, and so another build's
// site if QUILLMAP_BENCH_BEFORE names one: each pair measured in turn in the
// same run.
if (engine === 'chromium') {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-bench-'));
  const sites = [
    ['page', siteDir],
    ...(process.env.QUILLMAP_BENCH_BEFORE ? [['before', process.env.QUILLMAP_BENCH_BEFORE]] : []),
  ];
  for (const [name, dir] of sites) {
    fs.cpSync(dir, path.join(root, name), { recursive: true });
    fs.cpSync(dir, path.join(root, `${name}-stripped`), { recursive: true });
    for (const page of fs.readdirSync(path.join(root, `${name}-stripped`), { recursive: true })) {
      if (path.basename(page) !== 'index.html') continue;
      const html = path.join(root, `${name}-stripped`, page);
      fs.writeFileSync(
        html,
        fs.readFileSync(html, 'utf8').replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, ''),
      );
    }
  }
  const both = await serve(root);

  // A fresh context for each load: nothing cached, no service worker.
  const slowPage = async () => {
    const own = await browser.newContext({ width: 375, height: 667 });
    const p = await own.newPage();
    await p.cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    return { own, p };
  };

  // Each keystroke's time to its next paint: the longest event of its
  // interaction that Event Timing reports (at 16 ms or more; one it leaves
  // out counts as 16 ms), typed as a person types, a key each 150 ms. And
  // for the page, each keystroke's time until its boards were painted: the
  // frame after the update the page measures.
  async function keystrokes(folder) {
    const { own, p } = await slowPage();
    await p.beforeScripts(() => {
      new PerformanceObserver((list) => {
        for (const m of list.getEntries())
          if (m.name === 'update')
            requestAnimationFrame(() =>
              setTimeout(() => performance.measure('update-painted', { start: m.startTime })),
            );
      }).observe({ type: 'measure' });
    });
    await p.goto(`${both.origin}/${folder}/`);
    await p.waitFor(
      () =>
        document.readyState === 'complete' &&
        (!document.querySelector('script') ||
          performance.getEntriesByName('boards-drawn').length > 0),
    );
    await p.evaluate(() => {
      window.benchEvents = new Map();
      new PerformanceObserver((list) => {
        for (const e of list.getEntries())
          if (e.interactionId)
            window.benchEvents.set(
              e.interactionId,
              Math.max(e.duration, window.benchEvents.get(e.interactionId) ?? 0),
            );
      }).observe({ type: 'event', durationThreshold: 16, buffered: true });
    });
    await focus(p, 'input#name');
    const times = [];
    for (let i = 0; i < 24; ++i) {
      const before = await p.evaluate(() => window.benchEvents.size);
      await p.press('Simonbelmont'[i % 12]);
      await new Promise((resolve) => setTimeout(resolve, 150));
      times.push(
        await p.evaluate(
          (n) => [...window.benchEvents.values()].slice(n).reduce((a, b) => Math.max(a, b), 16),
          before,
        ),
      );
    }
    times.painted = await p.evaluate(() =>
      performance.getEntriesByName('update-painted').map((m) => m.duration),
    );
    await own.close();
    return times;
  }

  // A cold load: its first contentful paint, and for the page the time
  // level 1's board was painted: its first paint if the board was drawn by
  // then, else the frame after (a task after the next animation frame, which
  // follows its paint).
  async function coldLoad(folder) {
    const { own, p } = await slowPage();
    // A build that draws all its boards at once marks only boards-drawn.
    await p.beforeScripts(() => {
      const observer = new PerformanceObserver((list) => {
        if (
          list.getEntries().some((e) => ['first-boards-drawn', 'boards-drawn'].includes(e.name))
        ) {
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => performance.mark('board-painted')));
        }
      });
      observer.observe({ type: 'mark' });
    });
    await p.goto(`${both.origin}/${folder}/#name=Simon`);
    // A board drawn before the first paint is painted with it.
    const times = await p.waitFor((scripted) => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0]?.startTime;
      const drawn = ['first-boards-drawn', 'boards-drawn']
        .map((name) => performance.getEntriesByName(name)[0])
        .find(Boolean)?.startTime;
      const after = performance.getEntriesByName('board-painted')[0]?.startTime;
      return (
        paint !== undefined &&
        (!scripted || after !== undefined) && {
          paint,
          board: scripted && drawn <= paint ? paint : Math.max(paint, after),
        }
      );
    }, !folder.includes('-stripped'));
    await own.close();
    return times;
  }

  const languages = [
    '',
    ...(process.env.QUILLMAP_BENCH_LANGUAGES ?? '').split(' ').filter(Boolean),
  ];
  const pairs = sites.flatMap(([each, dir]) =>
    languages
      .filter((tag) => fs.existsSync(path.join(dir, tag, 'index.html')))
      .map((tag) => [each, tag]),
  );
  for (const [site, language] of pairs) {
    const name = `${site}${language && ` /${language}/`}`;
    const at = (folder) => `${folder}${language && `/${language}`}`;
    const typed = {
      page: await keystrokes(at(site)),
      stripped: await keystrokes(at(`${site}-stripped`)),
    };
    const loaded = { page: [], stripped: [] };
    for (let i = 0; i < 5; ++i) {
      loaded.page.push(await coldLoad(at(site)));
      loaded.stripped.push(await coldLoad(at(`${site}-stripped`)));
    }
    console.log(
      `${name}, 4x CPU, keystroke to next paint: ${spread(typed.page)}; stripped ${spread(typed.stripped)}; ` +
        `ratio ${(median(typed.page) / median(typed.stripped)).toFixed(2)}`,
    );
    console.log(`${name}, 4x CPU, keystroke to boards painted: ${spread(typed.page.painted)}`);
    const board = loaded.page.map((t) => t.board);
    const first = loaded.stripped.map((t) => t.paint);
    console.log(
      `${name}, 4x CPU, cold load: level 1's board painted ${spread(board)}; its first paint ` +
        `${spread(loaded.page.map((t) => t.paint))}; stripped first paint ${spread(first)}; ` +
        `ratio ${(median(board) / median(first)).toFixed(2)}`,
    );
  }
  await both.stop();
  fs.rmSync(root, { recursive: true, force: true });
}

await browser.close();
await server.stop();
