#!/usr/bin/env node
// Message store benchmark in Debian's Chromium, each figure against bare idb on a database of
// the same schema, measured in the same round:
//   put_message (one row per transaction)      against bare puts, one row per transaction;
//   put_messages (1,000 rows per transaction)  against bare puts, 1,000 rows per transaction;
//   the newest page of 50, first read on a freshly loaded page and warm, against a bare cursor walk;
//   unread counts per conversation             against one bare index count per conversation.
// The order of the variants rotates from round to round; ratios are paired round by round.
// Prints figures beside the goals: writes at most 1.2 times bare idb with the same
// transaction size, unread counts under 20 ms at 100,000 messages and flat in the store's size.
//   node bench/messaging/store-bench.mjs [counts...] [--rounds N]   (default: 10000 100000, 3 rounds)
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchCounts, benchRounds, openBenchBrowser } from '../support/bench-page.mjs';
import { growth, median, pairedRatios, ratioSummary, rotated, summary } from '../support/stats.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const counts = benchCounts();
const rounds = benchRounds(3);
const WARM_READS = 15;
const WRITES = ['store-single', 'bare-single', 'store-batch', 'bare-batch'];
const READERS = ['store', 'bare'];
const GOAL_WRITE_RATIO = 1.2;
const GOAL_UNREAD_MS = 20;
const verdict = (ok) => (ok ? 'met' : 'missed');

const { browser, origin, close } = await openBenchBrowser(join(here, 'page'), 'zev-store-bench-');
try {
  const page = await browser.newPage();
  const load = async () => {
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => typeof window.storeBench === 'object');
  };
  const call = (method, ...args) => page.evaluate(([m, a]) => window.storeBench[m](...a), [method, args]);
  await load();
  console.log(`message store benchmark (Chromium ${browser.version()}), ${rounds} rounds, order rotating`);

  const figures = {};
  for (const count of counts) {
    const f = { write: {}, first: {}, warm: {}, unread: {} };
    for (const v of WRITES) f.write[v] = [];
    for (const r of READERS) {
      f.first[r] = [];
      f.warm[r] = [];
      f.unread[r] = [];
    }
    let pageRows = 0;
    for (let round = 0; round < rounds; round += 1) {
      const tag = `${count}-${round}-${Date.now()}`;
      for (const variant of rotated(WRITES, round)) f.write[variant].push(await call('write', variant, count, tag));
      for (const reader of rotated(READERS, round)) {
        await load();
        f.first[reader].push(await call('firstRead', reader, tag));
      }
      for (const reader of rotated(READERS, round)) {
        const warm = await call('warmReads', reader, tag, WARM_READS);
        f.warm[reader].push(median(warm.ms));
        pageRows = warm.rows;
      }
      for (const reader of rotated(READERS, round)) f.unread[reader].push(await call('unread', reader, tag));
      await call('drop', tag);
    }
    figures[count] = f;

    const perRow = (ms) => `${((median(ms) * 1000) / count).toFixed(1)} µs/row`;
    const line = (label, ms, extra = '') => console.log(`  ${label.padEnd(34)} ${summary(ms).padEnd(30)} ${extra}`);
    console.log(`\n${count.toLocaleString('en')} messages in 20 conversations (median (min–max) of ${rounds} rounds)`);
    line('put_message, one row a tx', f.write['store-single'], perRow(f.write['store-single']));
    line('bare put, one row a tx', f.write['bare-single'], perRow(f.write['bare-single']));
    line('put_messages, 1000 rows a tx', f.write['store-batch'], perRow(f.write['store-batch']));
    line('bare put, 1000 rows a tx', f.write['bare-batch'], perRow(f.write['bare-batch']));
    line(`newest page of ${pageRows}, first read`, f.first.store);
    line(`bare cursor walk, first read`, f.first.bare);
    line(`newest page of ${pageRows}, warm`, f.warm.store, `(each round: median of ${WARM_READS})`);
    line(`bare cursor walk, warm`, f.warm.bare);
    line('unread counts, whole store', f.unread.store);
    line('bare index count per conversation', f.unread.bare);
    console.log('  ratios to bare, paired by round:');
    const writeRatio = (store, bare) => {
      const ok = median(pairedRatios(f.write[store], f.write[bare])) <= GOAL_WRITE_RATIO;
      return `${ratioSummary(f.write[store], f.write[bare]).padEnd(22)} goal <= ${GOAL_WRITE_RATIO}x: ${verdict(ok)}`;
    };
    console.log(`    put_message / bare          ${writeRatio('store-single', 'bare-single')}`);
    console.log(`    put_messages / bare         ${writeRatio('store-batch', 'bare-batch')}`);
    console.log(`    first page read / bare      ${ratioSummary(f.first.store, f.first.bare)}`);
    console.log(`    warm page read / bare       ${ratioSummary(f.warm.store, f.warm.bare)}`);
    console.log(`    unread counts / bare        ${ratioSummary(f.unread.store, f.unread.bare)}`);
    if (count >= 100_000) console.log(`  unread counts ${summary(f.unread.store)}: goal < ${GOAL_UNREAD_MS} ms at 100,000: ${verdict(median(f.unread.store) < GOAL_UNREAD_MS)}`);
  }

  if (counts.length > 1) {
    const [small, large] = [counts[0], counts[counts.length - 1]];
    const a = figures[small];
    const b = figures[large];
    console.log(`\ngrowth from ${small.toLocaleString('en')} to ${large.toLocaleString('en')} messages (medians)`);
    for (const v of WRITES) console.log(`  write ${v.padEnd(16)} ${growth(small, a.write[v], large, b.write[v])}`);
    for (const r of READERS) {
      console.log(`  first read ${r.padEnd(11)} ${growth(small, a.first[r], large, b.first[r])}`);
      console.log(`  warm read ${r.padEnd(12)} ${growth(small, a.warm[r], large, b.warm[r])}`);
      console.log(`  counts ${r.padEnd(15)} ${growth(small, a.unread[r], large, b.unread[r])}`);
    }
    console.log(`  goal: unread counts flat in the store's size (x${(median(b.unread.store) / median(a.unread.store)).toFixed(1)} time for x${(large / small).toFixed(0)} messages)`);
  }
} finally {
  await close();
}
