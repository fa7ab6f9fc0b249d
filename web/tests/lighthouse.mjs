// Lighthouse against the site on a plain static server, in headless
// Chromium: the page in each language with mobile and desktop settings, and
// the English page at the widths the page is tested at (375 and 1280 px).
// Fails unless every category scores 100 and the layout shift is at most
// 0.02. Prints the figures. Installs Lighthouse from its own lockfile
// (lighthouse/) on the first run; no test needs it.
//   node tests/lighthouse.mjs   (from the web build folder)
import { chromiumFlags, chromiumPath, serve } from './browser.mjs';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { foldersIn } from '../catalogues.mjs';

const own = path.join(path.dirname(fileURLToPath(import.meta.url)), 'lighthouse');
const installed = path.join(own, 'node_modules', '.package-lock.json');
if (
  !fs.existsSync(installed) ||
  fs.statSync(installed).mtimeMs < fs.statSync(path.join(own, 'package-lock.json')).mtimeMs
)
  execFileSync('npm', ['ci', '--no-audit', '--no-fund', '--ignore-scripts'], {
    cwd: own,
    stdio: 'inherit',
  });
const load = (file) => import(pathToFileURL(path.join(own, 'node_modules', 'lighthouse', file)));
const { default: lighthouse } = await load('core/index.js');
const { default: desktopConfig } = await load('core/config/desktop-config.js');

const goals = { accessibility: 100, 'best-practices': 100, seo: 100, performance: 100 };
const shiftGoal = 0.02;

// Lighthouse's mobile settings are its default; the screen sizes below
// only change the width.
const mobile = { extends: 'lighthouse:default' };
// The site's languages, its catalogues: QUILLMAP_MESSAGES, else the
// source's, as the web preset's build folder lies in it.
const catalogueDir =
  process.env.QUILLMAP_MESSAGES ?? path.join(own, '..', '..', '..', '..', 'web', 'messages');
const languages = foldersIn(catalogueDir);
const runs = [
  ...languages.flatMap((folder) => [
    { what: `/${folder} mobile`, folder, config: mobile },
    { what: `/${folder} desktop`, folder, config: desktopConfig },
  ]),
  {
    what: 'mobile at 375 px',
    folder: '',
    config: mobile,
    screen: { mobile: true, width: 375, height: 812, deviceScaleFactor: 2, disabled: false },
  },
  {
    what: 'desktop at 1280 px',
    folder: '',
    config: desktopConfig,
    screen: { mobile: false, width: 1280, height: 900, deviceScaleFactor: 1, disabled: false },
  },
];

// Chromium with its DevTools port; resolves to { port, stop }.
function startChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-lighthouse-'));
  const args = [
    ...chromiumFlags,
    '--headless=new',
    '--remote-debugging-port=0',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const chromium = spawn(chromiumPath(), [...args, 'about:blank'], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const ended = new Promise((resolve) => chromium.once('exit', resolve));
  const stop = async () => {
    chromium.kill();
    await ended;
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  };
  return new Promise((resolve, reject) => {
    let said = '';
    chromium.stderr.on('data', (chunk) => {
      said += chunk;
      const found = said.match(/DevTools listening on ws:\/\/[^:]+:(\d+)\//);
      if (found) resolve({ port: Number(found[1]), stop });
    });
    chromium.once('exit', (code) => reject(new Error(`Chromium ended (${code}): ${said}`)));
  });
}

const started = Date.now();
const server = await serve();
const chromium = await startChromium();
let failed = false;
try {
  for (const run of runs) {
    const settings = {
      port: chromium.port,
      output: 'json',
      logLevel: 'error',
      onlyCategories: Object.keys(goals),
      ...(run.screen && { screenEmulation: run.screen }),
    };
    const { lhr } = await lighthouse(`${server.origin}/${run.folder}`, settings, run.config);
    const scores = Object.fromEntries(
      Object.keys(goals).map((id) => [id, Math.round(lhr.categories[id].score * 100)]),
    );
    const shift = lhr.audits['cumulative-layout-shift'].numericValue;
    console.log(
      `${run.what}: ${Object.entries(scores)
        .map(([id, s]) => `${id} ${s}`)
        .join(', ')}, ` + `layout shift ${shift.toFixed(3)}`,
    );
    // What cost points: every audit that counts and fell short.
    for (const [id, category] of Object.entries(lhr.categories)) {
      for (const ref of category.auditRefs) {
        const audit = lhr.audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1)
          console.log(`  ${id}: ${ref.id} ${audit.score} ${audit.displayValue ?? ''}`);
      }
    }
    const short = Object.entries(goals).filter(([id, goal]) => scores[id] < goal);
    if (short.length > 0 || shift > shiftGoal) {
      failed = true;
      console.log(
        `  below the goals: ${short.map(([id]) => id).join(', ')}${shift > shiftGoal ? ' layout shift' : ''}`,
      );
    }
  }
} finally {
  await chromium.stop();
  await server.stop();
}
console.log(`${runs.length} runs in ${((Date.now() - started) / 1000).toFixed(0)} s`);
process.exitCode = failed ? 1 : 0;
