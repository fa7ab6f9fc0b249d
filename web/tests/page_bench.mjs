// The page's cost: its weight, the time from navigation until the boards are
// drawn, and the time from a keystroke until they are updated (and of that,
// the page's own work from its input handler on), in headless Chromium or
// the engine QUILLMAP_ENGINE names. A benchmark, not a test: it prints
// figures and checks nothing.
//   node tests/page_bench.mjs   (from the web build folder)
import { focus, launch, openPage, serve, siteDir } from './browser.mjs';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

let bytes = 0;
let gzipped = 0;
for (const name of fs.readdirSync(siteDir)) {
  const data = fs.readFileSync(path.join(siteDir, name));
  console.log(`${name}: ${data.length} bytes, ${zlib.gzipSync(data, { level: 9 }).length} gzipped`);
  bytes += data.length;
  gzipped += zlib.gzipSync(data, { level: 9 }).length;
}
console.log(`site: ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB), ${gzipped} gzipped`);

const browser = await launch();
const server = await serve();
const context = await browser.newContext();

const loads = [];
for (let i = 0; i < 20; ++i) {
  const page = await openPage(context, `${server.origin}/`);
  loads.push(await page.evaluate(() => performance.getEntriesByName('boards-drawn')[0].startTime));
  await page.close();
}
console.log(`load, navigation to boards drawn: median ${median(loads).toFixed(1)} ms ` +
            `(min ${Math.min(...loads).toFixed(1)}, max ${Math.max(...loads).toFixed(1)}; 20 loads)`);

const page = await openPage(context, `${server.origin}/`);
await focus(page, 'input#name');
const keys = 'SimonBelmontTrevorBelmontSyphaBelnadesAlucardRichterMariaRenardJusteBelmontShanoaJonathanMorris';
for (let i = 0; i < 100; ++i)
  await page.press(i % 10 === 9 ? 'Backspace' : keys[i % keys.length]);
for (const [name, what] of [['update', 'keystroke to boards updated'], ['update-work', 'the page\'s own part']]) {
  const updates = await page.evaluate((measure) => performance.getEntriesByName(measure).map((m) => m.duration), name);
  console.log(`typing, ${what}: median ${median(updates).toFixed(2)} ms ` +
              `(max ${Math.max(...updates).toFixed(2)}; ${updates.length} keystrokes)`);
}

await browser.close();
await server.stop();
