#!/usr/bin/env node
// Direct-chat history benchmark in Debian's Chromium, each figure beside a bare idb twin on a
// database of the same schema, measured in the same round:
//   opening a chat whose cache holds N messages (the newest page of 50 on screen), then 10 pages
//   back, against a bare cursor walk over the same 550 rows;
//   replaying N sync events in pages of 500 (decode, merge, store) against a bare bulk insert of
//   the same rows, 1,000 per transaction.
// Prints figures; sets no goals.
//   node bench/messaging/history-bench.mjs [counts...] [--rounds N]   (default: 10000 100000, 3 rounds)
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchCounts, benchRounds, openBenchBrowser } from '../support/bench-page.mjs';
import { growth, ratioSummary, rotated, summary } from '../support/stats.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const counts = benchCounts();
const rounds = benchRounds(3);
const PAGES_BACK = 10;

const { browser, origin, close } = await openBenchBrowser(join(here, 'history-page'), 'zev-history-bench-');
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.historyBench === 'object');
  const call = (method, ...args) => page.evaluate(([m, a]) => window.historyBench[m](...a), [method, args]);
  console.log(`direct-chat history benchmark (Chromium ${browser.version()}), ${rounds} rounds, order rotating`);

  const figures = {};
  for (const count of counts) {
    const f = { open: [], older: [], bareOpen: [], replay: [], bareReplay: [] };
    let shown = 0;
    for (let round = 0; round < rounds; round += 1) {
      const tag = `${count}-${round}-${Date.now()}`;
      const cache = `hist-${tag}-cache`;
      await call('fill', cache, count);
      for (const variant of rotated(['store', 'bare'], round)) {
        if (variant === 'store') {
          const r = await call('open', cache, PAGES_BACK);
          f.open.push(r.open);
          f.older.push(r.older);
          shown = r.shown;
        } else {
          f.bareOpen.push(await call('bareOpen', cache, PAGES_BACK));
        }
      }
      await call('drop', cache);
      for (const variant of rotated(['replay', 'bareReplay'], round)) {
        const user = `hist-${tag}-${variant}`;
        f[variant].push(await call(variant, user, count));
        await call('drop', user);
      }
    }
    figures[count] = f;
    const line = (label, ms) => console.log(`  ${label.padEnd(40)} ${summary(ms)}`);
    const both = f.open.map((ms, i) => ms + f.older[i]);
    console.log(`\n${count.toLocaleString('en')} messages in one chat (median (min–max) of ${rounds} rounds)`);
    line('open: newest page of 50 on screen', f.open);
    line(`${PAGES_BACK} pages back (${shown} rows shown)`, f.older);
    line(`bare cursor walk over ${(PAGES_BACK + 1) * 50} rows`, f.bareOpen);
    line(`sync replay of ${count.toLocaleString('en')} events`, f.replay);
    line('bare bulk insert of the same rows', f.bareReplay);
    console.log('  ratios to bare, paired by round:');
    console.log(`    open + paging / bare walk      ${ratioSummary(both, f.bareOpen)}`);
    console.log(`    sync replay / bare insert      ${ratioSummary(f.replay, f.bareReplay)}`);
  }
  if (counts.length > 1) {
    const [small, large] = [counts[0], counts[counts.length - 1]];
    const a = figures[small];
    const b = figures[large];
    console.log(`\ngrowth from ${small.toLocaleString('en')} to ${large.toLocaleString('en')} messages:`);
    console.log(`  open               ${growth(small, a.open, large, b.open)}`);
    console.log(`  paging back        ${growth(small, a.older, large, b.older)}`);
    console.log(`  sync replay        ${growth(small, a.replay, large, b.replay)}`);
    console.log(`  bare bulk insert   ${growth(small, a.bareReplay, large, b.bareReplay)}`);
  }
} finally {
  await close();
}
