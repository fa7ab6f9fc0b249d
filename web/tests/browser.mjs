// For the browser tests and the benchmark: Debian's Chromium, headless,
// driven by playwright-core, and the site served from 127.0.0.1.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

export const siteDir = path.resolve(process.env.QUILLMAP_SITE ?? '../site');

// Chromium from QUILLMAP_CHROMIUM, Debian's place for it, or PATH.
function chromiumPath() {
  if (process.env.QUILLMAP_CHROMIUM)
    return process.env.QUILLMAP_CHROMIUM;
  if (fs.existsSync('/usr/lib/chromium/chromium'))
    return '/usr/lib/chromium/chromium';
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// Without the background services' flags Chromium keeps trying to reach its
// vendor's hosts; playwright-core starts it without a sandbox.
export function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

// Serves the site's files on a free port of 127.0.0.1; resolves to the
// server, whose `origin` is its address.
export function serve() {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/\/$/, '/index.html');
    const file = path.join(siteDir, path.normalize(name));
    if (!file.startsWith(siteDir + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      server.origin = `http://127.0.0.1:${server.address().port}`;
      resolve(server);
    });
  });
}

// Opens the page and waits until its boards are drawn.
export async function openPage(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName('boards-drawn').length > 0);
  return page;
}
