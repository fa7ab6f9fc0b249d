// Stops the build unless each script given parses as a classic script, as
// the page loads it: what the bundler wrote, and the service worker.
//   node parses.mjs SCRIPT...
import fs from 'node:fs';
import { createRequire } from 'node:module';

// Debian's acorn, which Emscripten needs too: found through NODE_PATH, as
// the web preset sets it for every step.
const acorn = createRequire(import.meta.url)('acorn');

let failed = false;
for (const file of process.argv.slice(2)) {
  try {
    acorn.parse(fs.readFileSync(file, 'utf8'), { ecmaVersion: 'latest', sourceType: 'script' });
  } catch (error) {
    console.error(`${file}: does not parse: ${error.message}`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
