// Shared by the in-browser benchmarks: builds a benchmark page with the web app's own Vite,
// serves it from a temporary directory on a loopback port and opens Debian's Chromium.
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';

const webRequire = createRequire(new URL('../../web/package.json', import.meta.url));

// Counts from the command line, or 10,000 and 100,000 when none are given.
export function benchCounts(argv = process.argv.slice(2)) {
  const counts = argv.map(Number).filter((n) => n > 0);
  if (counts.length === 0) counts.push(10_000, 100_000);
  return counts;
}

// Builds `pageRoot`, serves it and launches Chromium. The caller opens pages on `origin`
// and must call `close()` when done, which also removes the built files.
export async function openBenchBrowser(pageRoot, tmpPrefix) {
  const { build } = await import(webRequire.resolve('vite'));
  const { chromium } = webRequire('playwright-core');

  const outDir = await mkdtemp(join(tmpdir(), tmpPrefix));
  await build({ configFile: false, root: pageRoot, logLevel: 'error', build: { outDir, emptyOutDir: true, target: 'chrome102' } });

  const server = createServer(async (req, res) => {
    const file = normalize(join(outDir, req.url === '/' ? 'index.html' : decodeURIComponent(req.url.split('?')[0])));
    if (!file.startsWith(outDir + sep)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': extname(file) === '.html' ? 'text/html' : 'text/javascript' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;

  const browser = await chromium.launch({
    executablePath: process.env.ZEV_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync'],
  });
  const close = async () => {
    await browser.close();
    server.close();
    await rm(outDir, { recursive: true, force: true });
  };
  return { browser, origin, close };
}
