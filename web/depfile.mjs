// Writes the depfile of a bundle from esbuild's metafile: the bundle depends
// on every file that esbuild read for it, so that a change to any module,
// or a new one imported, makes it again.
//   node depfile.mjs METAFILE BUNDLE DEPFILE
import fs from 'node:fs';
import path from 'node:path';

const [metafile, bundle, depfile] = process.argv.slice(2);
// The inputs' names are relative to the folder that esbuild ran in.
const inputs = Object.keys(JSON.parse(fs.readFileSync(metafile, 'utf8')).inputs).map((name) =>
  path.resolve(name),
);
// In a depfile, a blank and '#' are escaped with a backslash, '$' doubled.
const escaped = (name) => name.replace(/([ #])/g, '\\$1').replace(/\$/g, '$$$$');
fs.writeFileSync(
  depfile,
  `${escaped(path.resolve(bundle))}: ${inputs.map(escaped).join(' \\\n  ')}\n`,
);
