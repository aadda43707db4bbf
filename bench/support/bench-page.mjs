// Shared by the in-browser benchmarks: builds a benchmark page with the web app's own Vite,
// serves it from a temporary directory on a loopback port and opens Debian's Chromium.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const webRequire = createRequire(new URL('../../web/package.json', import.meta.url));

// Item counts from the command line, or 10,000 and 100,000 when none are given.
export function benchCounts(argv = process.argv.slice(2)) {
  const counts = withoutOptions(argv).map(Number).filter((n) => n > 0);
  if (counts.length === 0) counts.push(10_000, 100_000);
  return counts;
}

// "--rounds N" from the command line, else `fallback`.
export function benchRounds(fallback, argv = process.argv.slice(2)) {
  const at = argv.indexOf('--rounds');
  const rounds = at >= 0 ? Number(argv[at + 1]) : fallback;
  return Number.isInteger(rounds) && rounds > 0 ? rounds : fallback;
}

function withoutOptions(argv) {
  return argv.filter((arg, i) => !arg.startsWith('--') && !argv[i - 1]?.startsWith('--'));
}

const webRoot = fileURLToPath(new URL('../../web/', import.meta.url));

// The build settings the web app is compiled with (web/buildSettings.ts reads the same file the
// same way): pages that reach the shell's modules need them defined.
export async function buildSettingsDefine() {
  const file = JSON.parse(await readFile(new URL('../../config/build-settings.json', import.meta.url), 'utf8'));
  const settings = file.profiles[process.env.ZEV_PROFILE || file.profile];
  return { __BUILD_SETTINGS__: JSON.stringify(settings) };
}

// A page outside web/ imports packages by name ("react") as the web app would: from its
// node_modules, through Vite's own resolver (so the browser's ES module entry is chosen).
export const packagesOfTheWebApp = {
  name: 'packages-of-the-web-app',
  resolveId(source, importer, options) {
    if (!importer || importer.startsWith(webRoot) || !/^[@a-z]/i.test(source)) return null;
    return this.resolve(source, join(webRoot, 'src', 'main.tsx'), { ...options, skipSelf: true });
  },
};

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

// Builds `pageRoot` into `root`, serves it and launches Chromium. The caller opens pages on
// `origin` and must call `close()` when done, which also removes the built files.
// `withApp` builds the page as the web app is built (its React plugin and public files), for pages
// that draw the app's own screens with their style sheets and icons.
// `gpuCompositing` composites through SwiftShader's GL (a CPU device behind the GPU path) instead
// of Chromium's software compositor: blending and filters then take the GPU path's shaders, as on
// a machine with a graphics card, which this one lacks.
export async function openBenchBrowser(pageRoot, tmpPrefix, { withApp = false, gpuCompositing = false } = {}) {
  const { build } = await import(webRequire.resolve('vite'));
  const { chromium } = webRequire('playwright-core');
  const appPlugins = withApp ? [(await import(webRequire.resolve('@vitejs/plugin-react'))).default()] : [];

  const outDir = await mkdtemp(join(tmpdir(), tmpPrefix));
  // BENCH_NOMINIFY=1 keeps the names readable in a profile of the page.
  await build({
    configFile: false,
    root: pageRoot,
    logLevel: 'error',
    plugins: [packagesOfTheWebApp, ...appPlugins],
    publicDir: withApp ? join(webRoot, 'public') : false,
    define: await buildSettingsDefine(),
    build: { outDir, emptyOutDir: true, target: 'chrome102', cssTarget: ['chrome102'], ...(process.env.BENCH_NOMINIFY ? { minify: false } : {}) },
  });

  const server = createServer(async (req, res) => {
    const file = normalize(join(outDir, req.url === '/' ? 'index.html' : decodeURIComponent(req.url.split('?')[0])));
    if (!file.startsWith(outDir + sep)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'text/javascript' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;

  const browser = await chromium.launch({
    executablePath: process.env.ZEV_CHROMIUM || '/usr/bin/chromium',
    args: [
      ...(gpuCompositing ? ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'] : ['--disable-gpu']),
      '--no-sandbox',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
    ],
  });
  const close = async () => {
    await browser.close();
    server.close();
    await rm(outDir, { recursive: true, force: true });
  };
  return { browser, origin, root: outDir, close };
}
