#!/usr/bin/env node
// Message store benchmark: puts 10,000 and 100,000 messages through put_message and reads one
// conversation's newest page, against a bare idb bulk insert of the same rows in the same
// Debian Chromium. Prints figures; sets no goals.
//   node bench/messaging/store-bench.mjs [counts...]     (default: 10000 100000)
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

const outDir = await mkdtemp(join(tmpdir(), 'zev-store-bench-'));
await build({ configFile: false, root: join(here, 'page'), logLevel: 'error', build: { outDir, emptyOutDir: true, target: 'chrome102' } });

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
  await page.waitForFunction(() => typeof window.runStoreBench === 'function');
  const fmt = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`message store benchmark (Chromium ${browser.version()})`);
  for (const count of counts) {
    const r = await page.evaluate((n) => window.runStoreBench(n), count);
    console.log(`\n${r.count.toLocaleString('en')} messages in 20 conversations`);
    console.log(`  put_message, all rows        ${fmt(r.storePutMs)}  (${((r.storePutMs * 1000) / r.count).toFixed(1)} µs/row)`);
    console.log(`  put_messages, 1000 a batch   ${fmt(r.batchPutMs)}  (${((r.batchPutMs * 1000) / r.count).toFixed(1)} µs/row)`);
    console.log(`  bare idb bulk insert         ${fmt(r.barePutMs)}  (${((r.barePutMs * 1000) / r.count).toFixed(1)} µs/row)`);
    console.log(`  ratio put_message / bare     ${(r.storePutMs / r.barePutMs).toFixed(2)}x`);
    console.log(`  ratio put_messages / bare    ${(r.batchPutMs / r.barePutMs).toFixed(2)}x`);
    console.log(`  newest page of ${r.pageRows}, store    ${fmt(r.pageMs)} (median of 15)`);
    console.log(`  newest page of ${r.pageRows}, bare idb ${fmt(r.barePageMs)} (median of 15)`);
    console.log(`  unread counts, whole store   ${fmt(r.unreadMs)}`);
  }
} finally {
  await browser.close();
  server.close();
  await rm(outDir, { recursive: true, force: true });
}
