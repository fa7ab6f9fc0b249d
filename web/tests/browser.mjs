// The browser tests' harness and the benchmark's: the site served from
// 127.0.0.1, and one of three engines from Debian's own packages, headless,
// named by QUILLMAP_ENGINE: chromium (DevTools protocol) and firefox-esr
// (WebDriver BiDi), both through puppeteer-core, or WebKitGTK's MiniBrowser
// through WebKitWebDriver (W3C WebDriver over HTTP, on an Xvfb display).
// Every test file runs once per engine, through this API alone:
//
//   engine, can(what)             the engine's name; whether it can do `what`
//   unless(what)                  test options that skip, with the reason,
//                                 where the engine cannot do `what`
//   startBoth(), stopBoth(b, s)   a browser and a server of the site
//   launch(), serve(dir, { hold })   either alone; server.origin, stop(),
//                                 served (the paths answered, in order)
//   siteDir, fileUrl(hash)        the built site, and its page on disk
//   browser.newContext({ width, height, scale, colorScheme, forcedColors,
//                        javaScript })   storage of its own; the last three
//                                 where unless('colorScheme'), ('devtools'),
//                                 ('noJavaScript') let a test in
//   context.newPage(), context.close()
//   openPage(context, url)        a new page, once its boards are drawn
//   page.goto(url), reload(), url(), title(), close()
//   page.evaluate(fn, ...args)    fn runs in the page; args and result as JSON
//   page.$eval(selector, fn, arg), page.$$eval(selector, fn, arg)
//   page.waitFor(fn, ...args)     until fn returns a true value (10 s)
//   until(check, what), within(promise, ms, what)   the same in Node: until
//                                 check() gives a true value; a promise with
//                                 a deadline
//   page.click(selector)          a real click on the element's centre
//   page.mouse(x, y, button)      a real click at viewport pixels; button
//                                 'left', 'middle' or 'right'
//   page.touch(x, y, holdMs)      a finger on the screen, held holdMs
//   page.swipe(x, y, toX, toY)    a finger drawn across the screen
//   page.press(key)               'a', 'Enter', 'Shift+Tab', 'Control+End'
//   page.screenshot(file, selector)   the viewport, or one element
//   page.errors()                 console errors and warnings, uncaught
//                                 exceptions, failed requests, error statuses
//   page.requests()               the addresses the page has asked for
//   page.beforeScripts(fn)        fn runs before the page's own scripts
//   page.download(act)            after act(), the file saved: { name, bytes }
//   page.clipboard()              the clipboard's text, read by a click in
//                                 the page; from disk where
//                                 unless('clipboardFromDisk') lets a test in
//   page.chromium, page.cdp       puppeteer's page and a DevTools session,
//                                 where unless('devtools') (or 'fontSizes',
//                                 for Page.setFontSizes) lets a test in
//   type, focus, textOf, valueOf, attributeOf, shownGrids, waitForBoards,
//   withFrames, closingLarge, checkBoard, axeViolations   helpers made of
//                                 the calls
//                                 above
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const siteDir = path.resolve(process.env.QUILLMAP_SITE ?? '../site');
export const engine = process.env.QUILLMAP_ENGINE ?? 'chromium';

// What an engine cannot do here, and why.
const cannot = {
  chromium: {},
  firefox: {
    pdf: 'only Chromium prints to PDF from a script',
    devtools: 'the accessibility tree and forced colours need the DevTools protocol',
    fontSizes: 'the default text size is set for one page through the DevTools protocol alone',
    colorScheme: 'WebDriver BiDi in Firefox ESR emulates no colour scheme',
    layoutShift: "the Layout Instability API is Chromium's alone",
    noJavaScript: 'WebDriver BiDi in Firefox ESR cannot turn scripts off',
    requestsFromDisk: 'Firefox gives no account of what a page opened from disk loads',
    renderBlocking: 'Firefox ESR paints before a script marked blocking="render" has run',
  },
  webkit: {
    pdf: 'only Chromium prints to PDF from a script',
    devtools: 'the accessibility tree and forced colours need the DevTools protocol',
    fontSizes: 'the default text size is set for one page through the DevTools protocol alone',
    colorScheme: 'WebDriver emulates no colour scheme',
    layoutShift: "the Layout Instability API is Chromium's alone",
    noJavaScript: 'WebDriver cannot turn scripts off',
    narrow: "MiniBrowser's window is never narrower than 447 px",
    serviceWorker:
      'in automation mode WebKitGTK registers the service worker, which never controls the page',
    beforeScripts: 'WebDriver runs nothing in a page before its own scripts',
    renderBlocking: 'WebKitGTK paints before a script marked blocking="render" has run',
    clipboardFromDisk:
      'WebKitGTK asks the player before a page opened from disk reads the clipboard',
    largeText: 'WebDriver sets no default text size',
    touch: 'WebKitWebDriver sends a finger on the screen as the mouse',
  },
}[engine];

export const can = (what) => cannot[what] === undefined;
export const unless = (what) => (can(what) ? {} : { skip: `${engine}: ${cannot[what]}` });

// Chromium from QUILLMAP_CHROMIUM, Debian's place for it, or PATH.
export function chromiumPath() {
  if (process.env.QUILLMAP_CHROMIUM) return process.env.QUILLMAP_CHROMIUM;
  return fs.existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : 'chromium';
}

// Without the background services' flags Chromium keeps trying to reach its
// vendor's hosts.
export const chromiumFlags = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// A new folder in the temporary folder, for a browser's home or downloads
// or a copy of the site; removed when the test file's process ends,
// whether its tests pass or fail, or it is interrupted.
const scratches = new Set();
export function scratch(what) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `quillmap-${what}-`));
  scratches.add(dir);
  return dir;
}
process.once('exit', () => {
  for (const dir of scratches) fs.rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'])
  process.once(signal, () => process.exit(128 + os.constants.signals[signal]));

// Every call into a browser has a deadline, and names what it waited for
// when it expires: a browser that died or hangs fails the test that met it.
const answerMs = 90000;
function bounded(object, what) {
  for (const [name, call] of Object.entries(object)) {
    if (typeof call !== 'function') continue;
    object[name] = (...args) =>
      within(
        new Promise((resolve) => resolve(call.apply(object, args))),
        answerMs,
        `${engine} gave no answer to ${what}.${name}(${brief(args)})`,
      );
  }
  return object;
}
const brief = (args) =>
  args
    .map((arg) => String(typeof arg === 'function' ? 'fn' : JSON.stringify(arg)).slice(0, 80))
    .join(', ');

// `textSize`, in pixels, is the browser's default text size where
// unless('largeText') lets a test in (Firefox's by its preferences; Chromium
// sets it for a page, with largeText(page, pixels)).
export function launch({ textSize } = {}) {
  return within(
    engine === 'webkit' ? launchWebKit() : launchPuppeteer(textSize),
    answerMs,
    `${engine} did not start`,
  );
}

// A browser and a server of the site, for one test file's tests.
export async function startBoth() {
  return { browser: await launch(), server: await serve() };
}

export async function stopBoth(browser, server) {
  await browser?.close();
  await server?.stop();
}

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of `dir` (the site by default) on a free port of
// 127.0.0.1, as a plain static server does; resolves to the server, whose
// `origin` is its address and whose stop() cuts every connection. `hold`
// names paths to answer only after that many milliseconds.
export function serve(dir = siteDir, { hold = {} } = {}) {
  const server = http.createServer(async (request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/\/$/, '/index.html');
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    server.served.push(name);
    if (hold[name] !== undefined) await sleep(hold[name]);
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
    });
    response.end(fs.readFileSync(file));
  });
  // WebDriver reads no console: for WebKit each page gets a watcher first.
  if (engine === 'webkit') {
    const serveFile = server.listeners('request')[0];
    server.removeAllListeners('request');
    server.on('request', (request, response) => {
      const name = new URL(request.url, 'http://127.0.0.1').pathname;
      if (name === watcherPath) {
        response.writeHead(200, { 'Content-Type': 'text/javascript' }).end(`(${watchTrouble})();`);
        return;
      }
      if (!/(\/|\.html)$/.test(name)) return serveFile(request, response);
      const file = path.join(dir, path.normalize(name.replace(/\/$/, '/index.html')));
      if (!file.startsWith(dir + path.sep) || !fs.existsSync(file))
        return serveFile(request, response);
      const html = fs
        .readFileSync(file, 'utf8')
        .replace('<head>', `<head><script src="${watcherPath}"></script>`);
      response.writeHead(200, { 'Content-Type': 'text/html' }).end(html);
    });
  }
  server.served = [];
  server.stop = () => {
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  };
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      server.origin = `http://127.0.0.1:${server.address().port}`;
      resolve(server);
    });
  });
}

const watcherPath = '/harness-watch.js';

// Runs in the page, before its own scripts: keeps what a console would show
// as trouble in window.harnessTrouble.
function watchTrouble() {
  const seen = [];
  window.harnessTrouble = seen;
  for (const level of ['error', 'warn']) {
    const original = console[level];
    console[level] = (...args) => {
      seen.push(`console ${level}: ${args.join(' ')}`);
      original.apply(console, args);
    };
  }
  window.addEventListener(
    'error',
    (e) =>
      seen.push(
        e instanceof ErrorEvent
          ? `page error: ${e.message}`
          : `failed: ${e.target.src ?? e.target.href}`,
      ),
    true,
  );
  window.addEventListener('unhandledrejection', (e) => seen.push(`page error: ${e.reason}`));
  document.addEventListener('securitypolicyviolation', (e) =>
    seen.push(`refused by the policy: ${e.violatedDirective} ${e.blockedURI}`),
  );
}

export const fileUrl = (hash = '') => `file://${path.join(siteDir, 'index.html')}${hash}`;

// What every engine's page offers on top of its own few calls: run(source)
// evaluates an expression in the page and resolves to its value.
const common = {
  evaluate(fn, ...args) {
    return this.run(`(${fn})(...${JSON.stringify(args)})`);
  },
  $eval(selector, fn, arg) {
    return this.run(
      `((s, a) => { const e = document.querySelector(s); ` +
        `if (e === null) throw new Error('no ' + s); return (${fn})(e, a); })` +
        `(${JSON.stringify(selector)}, ${JSON.stringify(arg)})`,
    );
  },
  $$eval(selector, fn, arg) {
    return this.run(
      `(${fn})([...document.querySelectorAll(${JSON.stringify(selector)})], ${JSON.stringify(arg)})`,
    );
  },
  title() {
    return this.run('document.title');
  },
  async waitFor(fn, ...args) {
    const until = Date.now() + 10000;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() > until) throw new Error(`waited 10 s for ${fn}`);
      await sleep(25);
    }
  },
  // Empties the download folder, acts, and waits for the one whole file.
  // Chromium says when a download is done (Browser.downloadProgress).
  // Firefox and MiniBrowser give no such event to a test: Firefox writes
  // under another name first, without a mark, so a file seen may be renamed
  // before it is looked at; MiniBrowser writes under the file's own, so
  // there whole means unchanged for 400 ms. Chromium drops every download
  // after the tenth that one page starts within about a second: past ten,
  // each waits as a person would.
  async download(act) {
    const dir = this.downloads;
    for (const name of fs.readdirSync(dir))
      fs.rmSync(path.join(dir, name), { recursive: true, force: true });
    const times = this.context.downloadTimes;
    if (times.length >= 10) await sleep(Math.max(0, times[times.length - 10] + 1500 - Date.now()));
    times.push(Date.now());
    const done = this.context.nextDownload?.();
    return withFrames(this, async () => {
      await act();
      if (done !== undefined) {
        const name = await within(done, 10000, 'no download came');
        return { name, bytes: fs.readFileSync(path.join(dir, name)) };
      }
      return settledFile(dir);
    });
  },
};

// Runs `act` (and what it waits for) with the page painting a frame after
// another. Headless Chromium paints no frame on a still page, and so has no
// idle time, in which it encodes a canvas's PNG (toBlob): a picture of every
// board took it 6.7 s, where a page a person looks at takes 20 ms.
export async function withFrames(page, act) {
  await page.evaluate(() => {
    window.harnessFrames = true;
    const frame = () => window.harnessFrames && requestAnimationFrame(frame);
    requestAnimationFrame(frame);
  });
  try {
    return await act();
  } finally {
    await page
      .evaluate(() => {
        window.harnessFrames = false;
      })
      .catch(() => {});
  }
}

// Resolves as `promise` does, or fails with `what` after `ms`.
export function within(promise, ms, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} in ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Resolves once `check()` (which may be async) gives a true value, looked
// at every 25 ms for 10 s; fails with `what` after that.
export async function until(check, what) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited 10 s for ${what}`);
    await sleep(25);
  }
}

// The one file in `dir`, once no browser's partial name is there and it has
// stayed the same for 50 ms (400 for MiniBrowser's).
async function settledFile(dir) {
  const until = Date.now() + 10000;
  let last = '';
  let since = 0;
  for (;;) {
    const names = fs.readdirSync(dir).filter((name) => !name.startsWith('.'));
    const partial = names.some((name) => /\.(part|crdownload)$/.test(name));
    if (names.length === 1 && !partial) {
      const file = path.join(dir, names[0]);
      const { size, mtimeMs } = fs.statSync(file, { throwIfNoEntry: false }) ?? {
        size: 0,
        mtimeMs: 0,
      };
      const seen = `${names[0]} ${size} ${mtimeMs}`;
      if (seen !== last) {
        last = seen;
        since = Date.now();
      } else if (size > 0 && Date.now() - since >= (engine === 'webkit' ? 400 : 50)) {
        return { name: names[0], bytes: fs.readFileSync(file) };
      }
    }
    if (Date.now() > until)
      throw new Error(`no download came; the folder holds ${names.join(', ') || 'nothing'}`);
    await sleep(50);
  }
}

// Chromium's downloads into `dir` for the browser context `own`, told by
// the browser: next() resolves to the name of the next download once it is
// saved whole, and fails if the browser cancels it.
async function chromiumDownloads(browser, own, dir) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allow',
    downloadPath: dir,
    browserContextId: own.id,
    eventsEnabled: true,
  });
  const names = new Map();
  let waiting = null;
  session.on('Browser.downloadWillBegin', ({ guid, suggestedFilename }) =>
    names.set(guid, suggestedFilename),
  );
  session.on('Browser.downloadProgress', ({ guid, state }) => {
    if (waiting === null || !names.has(guid) || state === 'inProgress') return;
    const { resolve, reject } = waiting;
    waiting = null;
    if (state === 'completed') resolve(names.get(guid));
    else reject(new Error(`the download of ${names.get(guid)} was ${state}`));
  });
  return () =>
    new Promise((resolve, reject) => {
      waiting = { resolve, reject };
    });
}

// Reads the clipboard as a page may: in a click's handler, on a button of
// the harness's own put into the open dialog (the rest of the page is inert
// then) or the page. Chromium asks for the permission first.
async function readClipboard(page, grant) {
  await grant?.();
  await page.evaluate(() => {
    const button = document.createElement('button');
    button.id = 'harness-paste';
    button.textContent = 'Paste';
    button.addEventListener('click', () =>
      navigator.clipboard.readText().then(
        (text) => {
          window.harnessPasted = { text };
        },
        (error) => {
          window.harnessPasted = { error: String(error) };
        },
      ),
    );
    (document.querySelector('dialog[open]') ?? document.body).append(button);
  });
  await page.click('#harness-paste');
  const read = await page.waitFor(() => window.harnessPasted);
  await page.evaluate(() => {
    document.getElementById('harness-paste').remove();
    delete window.harnessPasted;
  });
  if (read.error !== undefined) throw new Error(`the clipboard could not be read: ${read.error}`);
  return read.text;
}

// What the page's own timeline says it loaded: the document and every
// resource, addresses only.
const loadedByPage = (page) =>
  page.evaluate(() =>
    performance
      .getEntries()
      .map((e) => e.name)
      .filter((name) => /^[a-z]+:/.test(name)),
  );

// Chromium and Firefox through puppeteer-core, loaded only here: the
// Lighthouse script uses this file without the test packages.
// A browser saves a download whose name is not ASCII as "download" unless
// its locale is UTF-8, as a desktop's is; a bare container's is C.
const utf8Locale = /utf-?8/i.test(
  process.env.LC_ALL || process.env.LC_CTYPE || process.env.LANG || '',
)
  ? {}
  : { LC_ALL: 'C.UTF-8' };

async function launchPuppeteer(textSize) {
  const { default: puppeteer } = await import('puppeteer-core');
  const firefoxDownloads = scratch('downloads');
  const options =
    engine === 'firefox'
      ? {
          browser: 'firefox',
          executablePath: process.env.QUILLMAP_FIREFOX ?? '/usr/bin/firefox-esr',
          // Firefox refuses to run as root with a HOME of another user's, as a CI
          // container's is: a home of its own.
          env: { ...process.env, ...utf8Locale, HOME: scratch('home') },
          extraPrefsFirefox: {
            'browser.download.dir': firefoxDownloads,
            'browser.download.folderList': 2,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            // Firefox sizes text per script: the page's languages are in three.
            ...(textSize
              ? Object.fromEntries(
                  ['x-western', 'x-cyrillic', 'ja'].flatMap((script) => [
                    [`font.size.variable.${script}`, textSize],
                    [`font.size.monospace.${script}`, Math.round((textSize * 13) / 16)],
                  ]),
                )
              : {}),
          },
        }
      : {
          executablePath: chromiumPath(),
          env: { ...process.env, ...utf8Locale },
          args: process.getuid?.() === 0 ? [...chromiumFlags, '--no-sandbox'] : chromiumFlags,
        };
  const browser = await puppeteer.launch({ headless: true, protocolTimeout: 60000, ...options });
  return bounded(
    {
      version: () => browser.version(),
      async newContext({
        width = 1280,
        height = 720,
        scale = 1,
        colorScheme = 'light',
        forcedColors = false,
        javaScript = true,
      } = {}) {
        const downloads = engine === 'firefox' ? firefoxDownloads : scratch('downloads');
        const own = await browser.createBrowserContext();
        const context = {
          downloadTimes: [],
          nextDownload:
            engine === 'chromium' ? await chromiumDownloads(browser, own, downloads) : undefined,
          async newPage() {
            const p = await own.newPage();
            // Firefox ESR 140 lacks emulation.setScreenOrientationOverride, which
            // puppeteer sends beside the viewport's size: the size is set anyway.
            await p
              .setViewport({ width, height, deviceScaleFactor: scale })
              .catch(async (error) => {
                if (
                  !error.message.includes('unknown command emulation.setScreenOrientationOverride')
                )
                  throw error;
                await p.waitForFunction(
                  (w, h) => innerWidth === w && innerHeight === h,
                  {},
                  width,
                  height,
                );
              });
            if (!javaScript) await p.setJavaScriptEnabled(false);
            const requests = [];
            const trouble = [];
            const cdp = engine === 'chromium' ? await p.createCDPSession() : null;
            await cdp?.send('Emulation.setEmulatedMedia', {
              features: [
                { name: 'prefers-color-scheme', value: colorScheme },
                { name: 'forced-colors', value: forcedColors ? 'active' : 'none' },
              ],
            });
            const page = Object.assign(Object.create(common), {
              context,
              downloads,
              chromium: p,
              cdp,
              errors: async () => [...trouble],
              run: (source) => p.evaluate(source),
              // Firefox reports no requests over BiDi here: the page's own
              // account of what it loaded counts too.
              requests: async () => [...new Set([...requests, ...(await loadedByPage(page))])],
              beforeScripts: (fn) => p.evaluateOnNewDocument(fn),
              goto: (url) => p.goto(url),
              reload: () => p.reload(),
              // The page's own address: Firefox ESR 140 tells puppeteer of no
              // history.replaceState that drops the fragment.
              url: () => p.evaluate(() => location.href),
              close: () => p.close(),
              clipboard: () =>
                readClipboard(
                  page,
                  () =>
                    engine === 'chromium' &&
                    own.overridePermissions(
                      p.url().startsWith('file:') ? 'file:///' : new URL(p.url()).origin,
                      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write'],
                    ),
                ),
              click: (selector) => p.click(selector),
              mouse: (x, y, button = 'left') => p.mouse.click(x, y, { button }),
              async touch(x, y, holdMs) {
                await p.touchscreen.touchStart(x, y);
                await sleep(holdMs);
                await p.touchscreen.touchEnd();
              },
              async swipe(x, y, toX, toY) {
                await p.touchscreen.touchStart(x, y);
                for (let i = 1; i <= 5; ++i)
                  await p.touchscreen.touchMove(x + ((toX - x) * i) / 5, y + ((toY - y) * i) / 5);
                await p.touchscreen.touchEnd();
              },
              async press(key) {
                const keys = key.split('+');
                for (const k of keys.slice(0, -1)) await p.keyboard.down(k);
                // puppeteer's BiDi keyboard knows the space bar as ' ' alone.
                await p.keyboard.press(keys.at(-1) === 'Space' ? ' ' : keys.at(-1));
                for (const k of keys.slice(0, -1).reverse()) await p.keyboard.up(k);
              },
              async screenshot(file, selector) {
                if (selector === undefined) await p.screenshot({ path: file, fullPage: true });
                else await (await p.$(selector)).screenshot({ path: file });
              },
            });
            p.on(
              'console',
              (message) =>
                ['error', 'warn'].includes(message.type()) &&
                trouble.push(`console ${message.type()}: ${message.text()}`),
            );
            p.on('pageerror', (error) => trouble.push(`page error: ${error.message}`));
            p.on('request', (request) => requests.push(request.url()));
            p.on('requestfailed', (request) =>
              trouble.push(`failed: ${request.url()} ${request.failure()?.errorText}`),
            );
            p.on(
              'response',
              (response) =>
                response.status() >= 400 && trouble.push(`${response.status()}: ${response.url()}`),
            );
            return bounded(page, 'page');
          },
          close: () => own.close(),
        };
        return bounded(context, 'context');
      },
      close: () => browser.close(),
    },
    'browser',
  );
}

// Starts `command` with `args` and resolves once `ready(output)` holds for
// what it has written on `stream`.
function startProcess(command, args, options, stream, ready) {
  const child = spawn(command, args, options);
  return new Promise((resolve, reject) => {
    let said = '';
    child[stream].on('data', (chunk) => {
      said += chunk;
      if (ready(said)) resolve({ child, said: () => said });
    });
    child.once('exit', (code) => reject(new Error(`${command} ended (${code}): ${said}`)));
  });
}

const freePort = () =>
  new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });

function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGKILL');
  return ended;
}

// W3C WebDriver keys, by the names puppeteer gives them.
const webDriverKeys = {
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Escape: '\uE00C',
  Space: ' ',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  Delete: '\uE017',
};
const elementKey = 'element-6066-11e4-a52e-4f735466cecf';
const webDriverButtons = { left: 0, middle: 1, right: 2 };

// WebKit: one X display for the browser, a WebKitWebDriver and MiniBrowser
// for each context (a session is one browser, its storage with it), a
// window for each page. MiniBrowser saves a download into $HOME.
async function launchWebKit() {
  const xvfb = await startProcess(
    'Xvfb',
    ['-displayfd', '1', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'ignore'] },
    'stdout',
    (said) => said.includes('\n'),
  );
  const display = `:${xvfb.said().trim()}`;
  const contexts = new Set();
  const homes = [];
  const browser = {
    version: () => 'WebKitGTK',
    async newContext({ width = 1280, height = 720 } = {}) {
      const home = scratch('webkit');
      homes.push(home);
      const { child, call } = await startSession(display, home);
      let current = await call('GET', '/window');
      const free = [current];
      // The window's outer size for the viewport asked for: MiniBrowser's
      // toolbar takes its height.
      const fit = async () => {
        await call('POST', '/window/rect', { width, height });
        const [innerW, innerH] = await call('POST', '/execute/sync', {
          script: 'return [innerWidth, innerHeight]',
          args: [],
        });
        await call('POST', '/window/rect', {
          width: width * 2 - innerW,
          height: height * 2 - innerH,
        });
      };
      const context = {
        downloadTimes: [],
        async newPage() {
          const handle =
            free.pop() ?? (await call('POST', '/window/new', { type: 'window' })).handle;
          const use = async () => {
            if (current !== handle) {
              await call('POST', '/window', { handle });
              current = handle;
            }
          };
          await use();
          await fit();
          // What the watcher saw, kept across loads; from disk, nothing.
          const trouble = [];
          const keepTrouble = async () => {
            trouble.push(...(await page.evaluate(() => window.harnessTrouble?.splice(0) ?? [])));
          };
          const element = async (selector) => {
            const found = await call('POST', '/element', {
              using: 'css selector',
              value: selector,
            });
            return found[elementKey];
          };
          const pointer = (type, actions) =>
            call('POST', '/actions', {
              actions: [{ type: 'pointer', id: type, parameters: { pointerType: type }, actions }],
            });
          const page = Object.assign(Object.create(common), {
            context,
            downloads: home,
            async errors() {
              await keepTrouble();
              return [...trouble];
            },
            // Without network events over WebDriver: what the page itself
            // has loaded.
            requests() {
              return loadedByPage(this);
            },
            beforeScripts() {
              throw new Error(`webkit: ${cannot.beforeScripts}`);
            },
            // The result comes as JSON text, and stays in the page: under
            // load WebKitWebDriver now and then cannot read one that the
            // script gave ("Could not parse script result"), and it is then
            // read again as the script left it, never run twice.
            async run(source) {
              await use();
              let text;
              try {
                text = await call('POST', '/execute/async', {
                  script: `const done = arguments[0];
                           Promise.resolve().then(() => (${source}))
                             .then((value) => ({ value }), (error) => ({ error: String(error?.stack ?? error) }))
                             .then((result) => { window.harnessResult = JSON.stringify(result); done(window.harnessResult); });`,
                  args: [],
                });
              } catch (error) {
                if (!error.message.includes('Could not parse script result')) throw error;
                text = await call('POST', '/execute/sync', {
                  script: 'return window.harnessResult',
                  args: [],
                });
              }
              const result = JSON.parse(text);
              if (result.error !== undefined) throw new Error(result.error);
              return result.value ?? undefined;
            },
            goto: async (url) => {
              await use();
              await keepTrouble();
              await call('POST', '/url', { url });
            },
            reload: async () => {
              await use();
              await keepTrouble();
              await call('POST', '/refresh', {});
            },
            url: async () => {
              await use();
              return call('GET', '/url');
            },
            clipboard() {
              return readClipboard(page);
            },
            async close() {
              await use();
              await call('POST', '/url', { url: 'about:blank' });
              free.push(handle);
            },
            async click(selector) {
              await use();
              await call('POST', `/element/${await element(selector)}/click`, {});
            },
            async mouse(x, y, button = 'left') {
              await use();
              const b = webDriverButtons[button];
              await pointer('mouse', [
                { type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
                { type: 'pointerDown', button: b },
                { type: 'pointerUp', button: b },
              ]);
            },
            async touch(x, y, holdMs) {
              await use();
              await pointer('touch', [
                { type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
                { type: 'pointerDown', button: 0 },
                { type: 'pause', duration: holdMs },
                { type: 'pointerUp', button: 0 },
              ]);
            },
            async swipe(x, y, toX, toY) {
              await use();
              await pointer('touch', [
                { type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
                { type: 'pointerDown', button: 0 },
                { type: 'pointerMove', duration: 150, x: Math.round(toX), y: Math.round(toY) },
                { type: 'pointerUp', button: 0 },
              ]);
            },
            async press(key) {
              await use();
              const keys = key.split('+').map((k) => webDriverKeys[k] ?? k);
              const actions = [
                ...keys.map((value) => ({ type: 'keyDown', value })),
                ...keys.reverse().map((value) => ({ type: 'keyUp', value })),
              ];
              await call('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions }] });
            },
            async screenshot(file, selector) {
              await use();
              const where =
                selector === undefined
                  ? '/screenshot'
                  : `/element/${await element(selector)}/screenshot`;
              fs.writeFileSync(file, Buffer.from(await call('GET', where), 'base64'));
            },
          });
          return bounded(page, 'page');
        },
        async close() {
          contexts.delete(context);
          await call('DELETE', '').catch(() => {});
          await stopProcess(child);
        },
      };
      contexts.add(context);
      return bounded(context, 'context');
    },
    async close() {
      for (const context of [...contexts]) await context.close();
      await stopProcess(xvfb.child);
      for (const home of homes) fs.rmSync(home, { recursive: true, force: true, maxRetries: 5 });
    },
  };
  return bounded(browser, 'browser');
}

// A WebKitWebDriver with its session, on `display`; resolves to the driver
// process and call(method, where, body) for the session's commands. Under
// load, MiniBrowser now and then fails to start and the driver never
// answers: each call has a time limit, and a session that does not come is
// tried again with a fresh driver.
async function startSession(display, home) {
  for (let attempt = 1; ; ++attempt) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, ...utf8Locale, DISPLAY: display, HOME: home },
      stdio: 'ignore',
    });
    let sessionPath = '';
    const call = async (method, where, body, seconds = 60) => {
      const response = await fetch(`http://127.0.0.1:${port}${sessionPath}${where}`, {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: body && JSON.stringify(body),
        signal: AbortSignal.timeout(seconds * 1000),
      });
      const { value } = await response.json();
      if (!response.ok)
        throw new Error(`WebDriver ${method} ${where}: ${value?.error} ${value?.message}`);
      return value;
    };
    const capabilities = {
      alwaysMatch: {
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': {
          binary:
            process.env.QUILLMAP_MINIBROWSER ??
            '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
          args: ['--automation'],
        },
      },
    };
    let failure = null;
    const until = Date.now() + 30000;
    while (Date.now() < until) {
      try {
        const created = await call('POST', '/session', { capabilities }, 30);
        sessionPath = `/session/${created.sessionId}`;
        return { child, call };
      } catch (error) {
        failure = error;
        // Refused: the driver is not listening yet.
        if (error.name === 'TimeoutError') break;
        await sleep(100);
      }
    }
    await stopProcess(child);
    if (attempt === 3) throw new Error(`no WebKit session in three tries: ${failure}`);
  }
}

// Opens the page and waits until its boards are drawn.
export async function openPage(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await waitForBoards(page);
  return page;
}

export function waitForBoards(page) {
  return page.waitFor(() => performance.getEntriesByName('boards-drawn').length > 0);
}

// Sets the field's text as a paste does: one input event; then waits for
// the page to have followed it (its next 'update' measure), or to have
// said that it cannot.
export async function type(page, text) {
  const updates = await page.$eval(
    'input#name',
    (input, value) => {
      const before = performance.getEntriesByName('update').length;
      input.value = value;
      input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
      return before;
    },
    text,
  );
  await page.waitFor(
    (n) =>
      performance.getEntriesByName('update').length > n ||
      document.getElementById('alert').textContent !== '',
    updates,
  );
}

export const focus = (page, selector) => page.$eval(selector, (e) => e.focus());
export const textOf = (page, selector) => page.$eval(selector, (e) => e.textContent);
export const valueOf = (page, selector) => page.$eval(selector, (e) => e.value);
export const attributeOf = (page, selector, name) =>
  page.$eval(selector, (e, n) => e.getAttribute(n), name);

// Does `act` and resolves once the large view has closed and its close
// event has been handled, as it comes a task after: the focus is where it
// stays.
export async function closingLarge(page, act) {
  await page.evaluate(() => {
    window.largeClosed = false;
    document.getElementById('large').addEventListener(
      'close',
      () =>
        setTimeout(() => {
          window.largeClosed = true;
        }),
      { once: true },
    );
  });
  await act();
  await page.waitFor(() => window.largeClosed);
}

// Brings level `level`'s board to the check through its large view.
export async function checkBoard(page, level) {
  await page.click(`[data-level="${level}"] button`);
  await closingLarge(page, () => page.click('#large-check'));
}

// Per board, its level and its cells' data-icon, in page order.
export function shownGrids(page) {
  return page.$$eval('[data-level]', (boards) =>
    boards.map((b) => [
      b.dataset.level,
      [...b.querySelectorAll('[data-icon]')].map((c) => c.dataset.icon),
    ]),
  );
}

// axe-core's findings in `selector`, one line each. Run as the harness's own
// script, which the page's policy does not bar.
export async function axeViolations(page, selector = 'html') {
  const axe = fs.readFileSync(
    createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
    'utf8',
  );
  await page.run(`(() => {\n${axe}\n})()`);
  const violations = await page.evaluate(
    (where) => window.axe.run(where).then((found) => found.violations),
    selector,
  );
  return violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
}
