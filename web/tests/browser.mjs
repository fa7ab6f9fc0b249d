// For the browser tests and the benchmark: Debian's Chromium, headless,
// driven by playwright-core, and the site served from 127.0.0.1.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

export const siteDir = path.resolve(process.env.QUILLMAP_SITE ?? '../site');

// Chromium from QUILLMAP_CHROMIUM, Debian's place for it, or PATH.
export function chromiumPath() {
  if (process.env.QUILLMAP_CHROMIUM)
    return process.env.QUILLMAP_CHROMIUM;
  if (fs.existsSync('/usr/lib/chromium/chromium'))
    return '/usr/lib/chromium/chromium';
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// Without the background services' flags Chromium keeps trying to reach its
// vendor's hosts; playwright-core starts it without a sandbox.
export const chromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

export function launch() {
  return chromium.launch({ executablePath: chromiumPath(), args: chromiumFlags });
}

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Serves the files of `dir` (the site by default) on a free port of
// 127.0.0.1, as a plain static server does; resolves to the server, whose
// `origin` is its address and whose stop() cuts every connection.
// A browser and a server of the site, for one test file's tests.
export async function startBoth() {
  return { browser: await launch(), server: await serve() };
}

export async function stopBoth(browser, server) {
  await browser?.close();
  await server?.stop();
}

export function serve(dir = siteDir) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/\/$/, '/index.html');
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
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

export const fileUrl = (hash = '') => `file://${path.join(siteDir, 'index.html')}${hash}`;

// Opens the page and waits until its boards are drawn.
export async function openPage(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await waitForBoards(page);
  return page;
}

export function waitForBoards(page) {
  return page.waitForFunction(() => performance.getEntriesByName('boards-drawn').length > 0);
}

export async function type(page, text) {
  await page.fill('input#name', text);
}

// Per board, its level and its cells' data-icon, in page order.
export function shownGrids(page) {
  return page.$$eval('[data-level]', (boards) =>
    boards.map((b) => [b.dataset.level, [...b.querySelectorAll('[data-icon]')].map((c) => c.dataset.icon)]));
}
