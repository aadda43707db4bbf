#!/usr/bin/env node
// Valid frames per second through the real-time receive path in Debian's Chromium, each variant
// against its bare floor measured in the same round:
//   validation, validation + router, socket event -> model -> router (no-op handlers): against
//     JSON.parse of the same texts;
//   socket -> router -> handlers that store the message and move the sync cursor as the app
//     does: against JSON.parse and the same writes with bare idb, one transaction a write, and
//     again with the whole burst in one transaction (the fewest a burst can take).
// One frame in ten is broken; rates count valid frames only. Every variant is warmed up before
// the first measured round, the order rotates from round to round, and ratios are paired.
// Prints figures; sets no goals.
//   node bench/realtime/router-bench.mjs [counts...] [--rounds N]   (default: 10000 100000, 3 rounds)
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchCounts, benchRounds, openBenchBrowser } from '../support/bench-page.mjs';
import { growth, median, ratioSummary, rotated, summary } from '../support/stats.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const counts = benchCounts();
const rounds = benchRounds(3);
const WARM_UP_FRAMES = 20_000;

// [variant, its floor, label]
const MEASURED = [
  ['validate', 'bare-parse', 'validation only'],
  ['route', 'bare-parse', 'validation + router'],
  ['socket', 'bare-parse', 'socket event -> model -> router'],
  ['store', 'bare-store', 'socket -> router -> storing handlers'],
  ['store', 'bare-store-one-tx', '  the same, against one bare transaction'],
];
const VARIANTS = ['bare-parse', 'validate', 'route', 'socket', 'bare-store', 'bare-store-one-tx', 'store'];

const { browser, origin, close } = await openBenchBrowser(join(here, 'router-page'), 'zev-router-bench-');
try {
  const page = await browser.newPage();
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.routerBench === 'object');
  const run = (variant) => page.evaluate((v) => window.routerBench.run(v), variant);
  console.log(`real-time receive path (Chromium ${browser.version()}), ${rounds} rounds, order rotating`);

  await page.evaluate((n) => window.routerBench.prepare(n), WARM_UP_FRAMES);
  for (const variant of VARIANTS) await run(variant);

  const times = {};
  for (const count of counts) {
    const { valid } = await page.evaluate((n) => window.routerBench.prepare(n), count);
    const perVariant = Object.fromEntries(VARIANTS.map((v) => [v, []]));
    for (let round = 0; round < rounds; round += 1) {
      for (const variant of rotated(VARIANTS, round)) perVariant[variant].push(await run(variant));
    }
    times[count] = perVariant;
    const rate = (ms) => `${Math.round((valid * 1000) / median(ms)).toLocaleString('en')} valid frames/s`;
    console.log(`\n${count.toLocaleString('en')} frames, ${valid.toLocaleString('en')} valid`);
    console.log(`  ${'bare: JSON.parse'.padEnd(40)} ${summary(perVariant['bare-parse']).padEnd(28)} ${rate(perVariant['bare-parse'])}`);
    console.log(`  ${'bare: JSON.parse + idb writes'.padEnd(40)} ${summary(perVariant['bare-store']).padEnd(28)} ${rate(perVariant['bare-store'])}`);
    console.log(`  ${'bare: the same in one transaction'.padEnd(40)} ${summary(perVariant['bare-store-one-tx']).padEnd(28)} ${rate(perVariant['bare-store-one-tx'])}`);
    for (const [variant, floor, label] of MEASURED) {
      const ms = perVariant[variant];
      console.log(`  ${label.padEnd(40)} ${summary(ms).padEnd(28)} ${rate(ms).padEnd(26)} ${ratioSummary(ms, perVariant[floor])} of ${floor}`);
    }
  }

  if (counts.length > 1) {
    const [small, large] = [counts[0], counts[counts.length - 1]];
    console.log(`\ngrowth from ${small.toLocaleString('en')} to ${large.toLocaleString('en')} frames (medians)`);
    for (const variant of VARIANTS) {
      console.log(`  ${variant.padEnd(12)} ${growth(small, times[small][variant], large, times[large][variant])}`);
    }
  }
} finally {
  await close();
}
