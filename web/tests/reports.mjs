// The console program's reports, to hold the page against: the program built
// for this machine (QUILLMAP_NATIVE) and the reference reports
// (QUILLMAP_REFERENCES, the folder of report-NAME.txt).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

// The report the console program writes for `text` on its standard input:
// the one file it makes, in a folder of its own (its name is the program's
// to say, and its own tests').
export function nativeReport(text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-web-'));
  try {
    execFileSync(process.env.QUILLMAP_NATIVE, {
      cwd: dir,
      input: Buffer.from(text, 'utf8'),
      stdio: ['pipe', 'ignore', 'inherit'],
    });
    const made = fs.readdirSync(dir);
    assert.equal(made.length, 1, `the console program made ${made.join(', ') || 'nothing'}`);
    return fs.readFileSync(path.join(dir, made[0]));
  } finally {
    fs.rmSync(dir, { recursive: true });
  }
}

export function referenceReport(name) {
  return fs.readFileSync(path.join(process.env.QUILLMAP_REFERENCES, `report-${name}.txt`));
}

// The grids of a report, 16 icon letters each ('' for a blank), level 1 first.
export function gridsOf(report) {
  const grids = [];
  for (const block of report.toString('latin1').split('\nLevel ').slice(1)) {
    const cells = [...block.matchAll(/\[(.)\]/g)].map((m) => (m[1] === ' ' ? '' : m[1]));
    grids.push(cells.slice(0, 16));
  }
  return grids;
}

// Level `level`'s heading line and its four rows, as a report has them
// (the rule under the heading left out), one line each.
export function blockOf(report, level) {
  const text = report.toString('latin1');
  const heading = `\n\nLevel ${String(level).padStart(2)}\n--------\n`;
  const at = text.indexOf(heading);
  assert.ok(at >= 0, `no level ${level} in the report`);
  const [title, , ...rows] = text.slice(at + 2).split('\n');
  return [title, ...rows.slice(0, 4)].join('\n');
}

// The report's legend, the line after the banner's three, as pairs of
// letter and name.
export function legendOf(report) {
  const line = report.toString('latin1').split('\n')[3];
  return line.split(', ').map((pair) => pair.split(' = '));
}

// The bytes of the file that a real click on the download link saves, under
// the name that the link gives it.
export async function downloaded(page) {
  const { name, bytes } = await page.download(() => page.click('a#download'));
  assert.equal(name, await page.$eval('a#download', (a) => a.download));
  assert.match(name, /^quillmap-.+\.txt$/);
  return bytes;
}

// The width, height and RGBA pixels of a PNG of 8 bits a channel, RGB or
// RGBA, not interlaced, as a canvas makes it.
export function decodePng(png) {
  assert.equal(png.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n', 'no PNG signature');
  const chunks = [];
  let header = null;
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.subarray(at + 4, at + 8).toString('latin1');
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR')
      header = {
        width: data.readUInt32BE(0),
        height: data.readUInt32BE(4),
        depth: data[8],
        colour: data[9],
        interlace: data[12],
      };
    else if (type === 'IDAT') chunks.push(data);
    at += 12 + length;
  }
  const { width, height, depth, colour, interlace } = header;
  assert.ok(
    depth === 8 && (colour === 2 || colour === 6) && interlace === 0,
    JSON.stringify(header),
  );
  const channels = colour === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const guess = left + up - corner;
      const nearest =
        Math.abs(guess - left) <= Math.abs(guess - up) &&
        Math.abs(guess - left) <= Math.abs(guess - corner)
          ? left
          : Math.abs(guess - up) <= Math.abs(guess - corner)
            ? up
            : corner;
      const predicted = [0, left, up, (left + up) >> 1, nearest][filter];
      assert.ok(predicted !== undefined, `filter ${filter}`);
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const pixel = (x, y) => [
    ...rows.subarray(y * stride + x * channels, y * stride + x * channels + 3),
  ];
  return { width, height, pixel };
}
