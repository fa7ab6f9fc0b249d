// The console program's reports, to hold the page against: the program built
// for this machine (QUILLMAP_NATIVE) and the reference reports
// (QUILLMAP_REFERENCES, the folder of report-NAME.txt).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The report the console program writes for `text` on its standard input.
export function nativeReport(text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmap-web-'));
  try {
    execFileSync(process.env.QUILLMAP_NATIVE, { cwd: dir, input: Buffer.from(text, 'utf8'),
                                                 stdio: ['pipe', 'ignore', 'inherit'] });
    return fs.readFileSync(path.join(dir, 'quillmap_output.txt'));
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

// The report's legend, the line after the banner's three, as pairs of
// letter and name.
export function legendOf(report) {
  const line = report.toString('latin1').split('\n')[3];
  return line.split(', ').map((pair) => pair.split(' = '));
}

// The bytes of the file that a real click on the download link saves.
export async function downloaded(page) {
  const { name, bytes } = await page.download(() => page.click('a#download'));
  assert.equal(name, 'quillmap_output.txt');
  return bytes;
}
