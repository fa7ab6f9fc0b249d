// Copies the site's own files into the site folder without what only a
// reader needs: comments, indentation and empty lines; the manifest and the
// SVG without spaces between their parts. The page's icon drawings become
// files of their own too. A script must parse to the same program as
// before, or the build stops.
//   node strip.mjs SITE_DIR FILE...
//   node strip.mjs --join OUT.js SCRIPT...   (the scripts in one file, in order)
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

// Debian's acorn, which Emscripten needs too: found through NODE_PATH, as
// the web preset sets it for every step.
const acorn = createRequire(import.meta.url)('acorn');

const lines = (text, drop) => text.split('\n').map((line) => line.trim()).filter((line) => line !== '' && !drop(line));

// A script's program, without the places of its parts.
function program(source) {
  const tree = acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script' });
  return JSON.stringify(tree, (key, value) => (['start', 'end', 'raw'].includes(key) ? undefined : value));
}

const strippers = {
  '.js': (text) => lines(text, (line) => line.startsWith('//')).join('\n'),
  // No blank around the marks that end or part a rule, nor after a colon
  // (no selector here has a blank after one); none holds a string with them.
  '.css': (text) => lines(text.replace(/\/\*[\s\S]*?\*\//g, ''), () => false).join('\n')
    .replace(/\s*([{};,])\s*/g, '$1').replace(/:\s+/g, ':').replace(/;}/g, '}'),
  '.html': (text) => lines(text.replace(/<!--[\s\S]*?-->/g, ''), () => false).join('\n'),
  '.svg': (text) => text.replace(/>\s+</g, '><').trim(),
  '.webmanifest': (text) => JSON.stringify(JSON.parse(text)),
};

// `file`'s text stripped; a script must still be the same program.
function stripped(file, text) {
  const kind = path.extname(file);
  const result = strippers[kind](text);
  if (kind === '.js' && program(result) !== program(text)) {
    console.error(`${file}: the stripped script is another program`);
    process.exit(1);
  }
  return result;
}

// The scripts stripped and joined in the order given. Each opens with its
// 'use strict', so the first makes the whole file strict, as each was.
if (process.argv[2] === '--join') {
  const [out, ...scripts] = process.argv.slice(3);
  const parts = scripts.map((file) => {
    const part = stripped(file, fs.readFileSync(file, 'utf8'));
    if (!part.startsWith("'use strict';\n")) {
      console.error(`${file}: not strict`);
      process.exit(1);
    }
    return part;
  });
  fs.writeFileSync(out, `${parts.join('\n')}\n`);
  process.exit(0);
}

const [siteDir, ...files] = process.argv.slice(2);
for (const file of files) {
  const out = path.join(siteDir, path.basename(file));
  if (strippers[path.extname(file)] === undefined) {
    fs.copyFileSync(file, out);
    continue;
  }
  const text = `${stripped(file, fs.readFileSync(file, 'utf8'))}\n`;
  fs.writeFileSync(out, text);
  // The page's icon drawings, each also a file of its own, cell-LETTER.svg,
  // that the stylesheet draws the cells with.
  for (const [, letter, viewBox, drawing] of text.matchAll(/<symbol id="icon-(\w)" viewBox="([^"]*)">([\s\S]*?)<\/symbol>/g)) {
    fs.writeFileSync(path.join(siteDir, `cell-${letter}.svg`),
                     `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox}">${drawing}</svg>\n`);
  }
}
