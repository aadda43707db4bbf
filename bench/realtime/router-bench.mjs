#!/usr/bin/env node
// Frames per second through the real-time router in Debian's Chromium: validation alone,
// validation and routing, and the whole receive path from the socket's message event.
// Prints figures; sets no goals.
//   node bench/realtime/router-bench.mjs [counts...]     (default: 10000 100000)
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchCounts, openBenchBrowser } from '../support/bench-page.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const counts = benchCounts();
const { browser, origin, close } = await openBenchBrowser(join(here, 'router-page'), 'zev-router-bench-');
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
  await close();
}
