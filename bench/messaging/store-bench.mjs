#!/usr/bin/env node
// Message store benchmark: puts 10,000 and 100,000 messages through put_message and reads one
// conversation's newest page, against a bare idb bulk insert of the same rows in the same
// Debian Chromium. Prints figures; sets no goals.
//   node bench/messaging/store-bench.mjs [counts...]     (default: 10000 100000)
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchCounts, openBenchBrowser } from '../support/bench-page.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const counts = benchCounts();
const { browser, origin, close } = await openBenchBrowser(join(here, 'page'), 'zev-store-bench-');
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
  await close();
}
