#!/usr/bin/env node
// Prints the size of the JavaScript and CSS that the first screen loads ("/", the messenger):
// the page's entry script, every chunk it imports statically (followed recursively) and its
// style sheets, as raw bytes, gzip (level 9) and Brotli (quality 11). Lazy chunks are listed
// apart, since the first screen never fetches them.
//   node bench/web/first-screen-size.mjs [dist-dir]
// Without a directory it builds the web app into a temporary directory first.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, posix, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
let dist = process.argv[2] ? resolve(process.argv[2]) : null;
let scratch = null;
if (!dist) {
  scratch = mkdtempSync(join(tmpdir(), 'zev-bench-web-'));
  dist = scratch;
  execFileSync('npx', ['vite', 'build', '--outDir', dist, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: join(repo, 'web'),
    stdio: 'inherit',
  });
}
if (!existsSync(join(dist, 'index.html'))) {
  console.error(`no index.html in ${dist}`);
  process.exit(1);
}

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const attr = (tag, name) => new RegExp(`${name}="([^"]+)"`).exec(tag)?.[1];
const tags = html.match(/<(script|link)\b[^>]*>/g) ?? [];
const scripts = tags.filter((t) => t.startsWith('<script') && /type="module"/.test(t)).map((t) => attr(t, 'src')).filter(Boolean);
const preloads = tags.filter((t) => /rel="modulepreload"/.test(t)).map((t) => attr(t, 'href'));
const styles = tags.filter((t) => /rel="stylesheet"/.test(t)).map((t) => attr(t, 'href'));

// Static imports of a chunk ("import ... from './x.js'" and bare side-effect imports); dynamic
// import() calls are the lazy pages and stay out.
function static_imports(file) {
  const code = readFileSync(join(dist, file), 'utf8');
  const found = new Set();
  const pattern = /(?:^|[;\n}])\s*import\s*(?:[\w*${}\s,]+from\s*)?["']([^"']+\.js)["']/g;
  for (const match of code.matchAll(pattern)) found.add(posix.join(posix.dirname(file), match[1]));
  return [...found];
}

const firstScreen = new Set();
const queue = [...scripts, ...preloads].map((p) => p.replace(/^\//, ''));
while (queue.length) {
  const file = queue.shift();
  if (firstScreen.has(file)) continue;
  firstScreen.add(file);
  queue.push(...static_imports(file));
}
const cssFiles = styles.map((p) => p.replace(/^\//, ''));

function measure(files) {
  const total = { raw: 0, gzip: 0, brotli: 0 };
  const rows = files.map((file) => {
    const bytes = readFileSync(join(dist, file));
    const row = {
      file,
      raw: bytes.length,
      gzip: gzipSync(bytes, { level: 9 }).length,
      brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
    };
    total.raw += row.raw;
    total.gzip += row.gzip;
    total.brotli += row.brotli;
    return row;
  });
  return { rows, total };
}

const fmt = (n) => String(n).padStart(9);
function print(title, { rows, total }) {
  console.log(`\n${title}`);
  console.log(`  ${'file'.padEnd(48)}${fmt('bytes')}${fmt('gzip')}${fmt('brotli')}`);
  for (const r of rows) console.log(`  ${r.file.padEnd(48)}${fmt(r.raw)}${fmt(r.gzip)}${fmt(r.brotli)}`);
  console.log(`  ${'total'.padEnd(48)}${fmt(total.raw)}${fmt(total.gzip)}${fmt(total.brotli)}`);
}

const js = measure([...firstScreen]);
const css = measure(cssFiles);
print('first screen: JavaScript', js);
print('first screen: CSS', css);
const lazy = readdirSync(join(dist, 'assets'))
  .filter((f) => f.endsWith('.js'))
  .map((f) => `assets/${f}`)
  .filter((f) => !firstScreen.has(f));
print('lazy chunks (not loaded by the first screen)', measure(lazy));
console.log(
  `\nfirst screen JS+CSS: ${js.total.raw + css.total.raw} bytes, gzip ${js.total.gzip + css.total.gzip}, brotli ${js.total.brotli + css.total.brotli}`,
);

if (scratch) rmSync(scratch, { recursive: true, force: true });
