#!/usr/bin/env node
// What a real start of the browser build fetches before its first screen can be used: the app is
// served by the local service (as a browser meets it), loaded in Debian's Chromium with an empty
// cache, and every script, style sheet, font and WebAssembly module it requests is recorded until
// the sign-in form takes input and the network has been idle for half a second. WebAssembly is code
// and counts with the scripts and style sheets. Lazy chunks that the start does not fetch are
// listed apart. Sizes are raw, gzip (level 9) and Brotli (quality 11, as the host
// embeds them). The floor, measured the same way in the same run: React and ReactDOM drawing one
// line of text, built with the same Vite and target.
//   node bench/web/first-screen-size.mjs [dist-dir]
// Without a directory it builds the web app into a temporary directory first. The local service
// comes from ZEV_BUILD_DIR (default <repo>/build) and is built when missing.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { sleep } from '../support/desktop-session.mjs';
import { openBenchBrowser } from '../support/bench-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const buildDir = process.env.ZEV_BUILD_DIR || join(repo, 'build');
const ASSET_TYPES = new Set(['script', 'stylesheet', 'font']);
// WebAssembly arrives by fetch(), so it is told apart by its name rather than its request type.
const isWasm = (path) => path.endsWith('.wasm');
const isCode = (path) => /\.(js|css|wasm)$/.test(path);
// The first screen's scripts, style sheets and WebAssembly, Brotli-compressed (fonts are counted apart).
const GOAL_CODE_BROTLI = 250_000;

const scratch = [];
let dist = process.argv[2] ? resolve(process.argv[2]) : null;
if (!dist) {
  dist = mkdtempSync(join(tmpdir(), 'zev-bench-web-'));
  scratch.push(dist);
  execFileSync('npx', ['vite', 'build', '--outDir', dist, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: join(repo, 'web'),
    stdio: 'inherit',
  });
}
if (!existsSync(join(dist, 'index.html'))) {
  console.error(`no index.html in ${dist}`);
  process.exit(1);
}

async function startService(webRoot) {
  const server = join(buildDir, 'server', 'zev-server');
  // Built only when missing: the build directory may be shared, and its owner decides when it builds.
  if (!existsSync(server)) {
    const built = spawnSync('cmake', ['--build', buildDir, '--target', 'zev-server'], { stdio: ['ignore', 'ignore', 'inherit'] });
    if (built.status !== 0 || !existsSync(server)) throw new Error(`cannot build the local service in ${buildDir}`);
  }
  const data = mkdtempSync(join(tmpdir(), 'zev-bench-data-'));
  scratch.push(data);
  // Port 0 for both listeners: the service binds free ports itself and prints them. A port picked
  // here and handed over could be taken meanwhile, and its TLS listener would take the next one,
  // which nobody checked.
  const child = spawn(server, ['--port', '0', '--tls-port', '0', '--data', data, '--web', webRoot, '--quiet'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const stop = () => child.kill('SIGTERM');
  for (let t = 0; t < 500; t++) {
    if (child.exitCode !== null) throw new Error(`the local service exited with ${child.exitCode}:\n${output}`);
    const port = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output)?.[1];
    if (port) {
      const origin = `http://127.0.0.1:${port}`;
      try {
        if ((await fetch(`${origin}/health`)).ok) return { origin, stop };
      } catch {
        // not answering yet
      }
    }
    await sleep(20);
  }
  stop();
  throw new Error(`the local service did not answer /health:\n${output}`);
}

/** Paths of the scripts, styles and fonts that loading `url` fetches until `readySelector` shows and the network idles. */
async function fetchedAssets(browser, url, readySelector) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const paths = new Set();
  page.on('request', (request) => {
    const path = decodeURIComponent(new URL(request.url()).pathname);
    if (ASSET_TYPES.has(request.resourceType()) || isWasm(path)) paths.add(path);
  });
  await page.goto(url);
  await page.waitForSelector(readySelector, { state: 'visible', timeout: 60_000 });
  await page.waitForLoadState('networkidle');
  await context.close();
  return [...paths];
}

function sizes(root, files) {
  const total = { raw: 0, gzip: 0, brotli: 0 };
  const rows = files.map((file) => {
    const bytes = readFileSync(join(root, file));
    const row = {
      file,
      raw: bytes.length,
      gzip: gzipSync(bytes, { level: 9 }).length,
      brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
    };
    for (const key of Object.keys(total)) total[key] += row[key];
    return row;
  });
  return { rows, total };
}

const fmt = (n) => String(n).padStart(9);
function print(title, { rows, total }) {
  console.log(`\n${title}`);
  console.log(`  ${'file'.padEnd(58)}${fmt('bytes')}${fmt('gzip')}${fmt('brotli')}`);
  for (const r of rows) console.log(`  ${r.file.padEnd(58)}${fmt(r.raw)}${fmt(r.gzip)}${fmt(r.brotli)}`);
  console.log(`  ${'total'.padEnd(58)}${fmt(total.raw)}${fmt(total.gzip)}${fmt(total.brotli)}`);
}

const service = await startService(dist);
const bench = await openBenchBrowser(join(here, 'bare-react-page'), 'zev-bench-bare-react-');
try {
  // The first screen of a new user is the sign-in form; it is usable once its input takes focus.
  const appFiles = await fetchedAssets(bench.browser, `${service.origin}/`, '#root input:not([disabled])');
  const bareFiles = await fetchedAssets(bench.browser, `${bench.origin}/`, '#root button');
  const missing = appFiles.filter((path) => !existsSync(join(dist, path)));
  if (missing.length) throw new Error(`fetched files that are not in the build: ${missing.join(', ')}`);

  const app = sizes(dist, appFiles.map((path) => path.slice(1)).sort());
  print(`first screen of the app (Chromium ${bench.browser.version()}): every script, style sheet and font fetched`, app);
  const fetched = new Set(app.rows.map((r) => r.file));
  const lazy = readdirSync(join(dist, 'assets'))
    .map((f) => `assets/${f}`)
    .filter((f) => isCode(f) && !fetched.has(f));
  print('scripts, styles and WebAssembly the start does not fetch (lazy)', sizes(dist, lazy));

  const bare = sizes(bench.root, bareFiles.map((path) => path.slice(1)).sort());
  print('floor: React and ReactDOM drawing one line', bare);

  const ratio = (key) => (app.total[key] / bare.total[key]).toFixed(2);
  console.log(`\nfirst screen: ${app.total.raw} bytes, gzip ${app.total.gzip}, brotli ${app.total.brotli} in ${app.rows.length} files`);
  console.log(`first screen / floor: raw ${ratio('raw')}x, gzip ${ratio('gzip')}x, brotli ${ratio('brotli')}x`);
  const code = app.rows.filter((r) => isCode(r.file)).reduce((sum, r) => sum + r.brotli, 0);
  const verdict = code <= GOAL_CODE_BROTLI ? 'met' : 'missed';
  console.log(`goal: scripts, styles and WebAssembly of the first screen <= ${GOAL_CODE_BROTLI} bytes Brotli: ${code} bytes, ${verdict}`);
} finally {
  await bench.close();
  service.stop();
  for (const dir of scratch) rmSync(dir, { recursive: true, force: true });
}
