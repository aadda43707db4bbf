#!/usr/bin/env node
// Frames per second through the real-time router in Debian's Chromium: validation alone,
// validation and routing, and the whole receive path from the socket's message event.
// Prints figures; sets no goals.
//   node bench/realtime/router-bench.mjs [counts...]     (default: 10000 100000)
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const webRequire = createRequire(new URL('../../web/package.json', import.meta.url));
const { build } = await import(webRequire.resolve('vite'));
const { chromium } = webRequire('playwright-core');

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (counts.length === 0) counts.push(10_000, 100_000);

const outDir = await mkdtemp(join(tmpdir(), 'zev-router-bench-'));
await build({ configFile: false, root: join(here, 'router-page'), logLevel: 'error', build: { outDir, emptyOutDir: true, target: 'chrome102' } });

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
try {
  const page = await browser.newPage();
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.runRouterBench === 'function');
  console.log(`real-time router benchmark (Chromium ${browser.version()})`);
  await page.evaluate(() => window.runRouterBench(5000)); // warm-up
  const rate = (n, ms) => `${Math.round((n * 1000) / ms).toLocaleString('en')} frames/s`;
  for (const count of counts) {
    const r = await page.evaluate((n) => window.runRouterBench(n), count);
    console.log(`\n${r.count.toLocaleString('en')} frames (${r.valid.toLocaleString('en')} valid, 10% broken)`);
    console.log(`  validation only                 ${r.parseMs.toFixed(1)} ms  ${rate(r.count, r.parseMs)}`);
    console.log(`  validation + router             ${r.routeMs.toFixed(1)} ms  ${rate(r.count, r.routeMs)}`);
    console.log(`  socket event → model → router   ${r.socketMs.toFixed(1)} ms  ${rate(r.count, r.socketMs)}`);
  }
} finally {
  await browser.close();
  server.close();
  await rm(outDir, { recursive: true, force: true });
}
