#!/usr/bin/env node
// Conversation state benchmark in Debian's Chromium: with a chat of N messages loaded,
//   arriving messages (upsert-message)        against one copy of the list with the row appended;
//   newer copies of shown rows (receipts)     against the same copy;
//   indexing the ids of a chat being shown    against the same copy (set-messages does it once);
//   pages of 50 older messages (prepend)      against one copy of the list with the page in front.
// Each figure is a burst of changes on a freshly cloned chat; each round takes the median of its
// figures. The order of the variants rotates from round to round; ratios are paired by round.
// Prints figures beside the goal: an arriving message or a page of 50 older ones under 2 ms with
// 100,000 loaded.
//   node bench/messaging/chat-state-bench.mjs [counts...] [--rounds N]   (default: 10000 100000, 5 rounds)
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchCounts, benchRounds, openBenchBrowser } from '../support/bench-page.mjs';
import { growth, median, ratioSummary, rotated, summary } from '../support/stats.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const counts = benchCounts();
const rounds = benchRounds(5);
const FIGURES = 9;
const GOAL_MS = 2;
// [variant, its floor, label, whether the goal holds for it]
const MEASURED = [
  ['arrive', 'bare-append', 'an arriving message', true],
  ['receipt', 'bare-append', 'a newer copy in its place', false],
  ['load', 'bare-append', 'indexing a chat as it is shown', false],
  ['prepend', 'bare-prepend', 'a page of 50 older messages', true],
];
const VARIANTS = ['bare-append', 'arrive', 'receipt', 'load', 'bare-prepend', 'prepend'];

const { browser, origin, close } = await openBenchBrowser(join(here, 'chat-page'), 'zev-chat-bench-');
try {
  const page = await browser.newPage();
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.chatBench === 'object');
  const run = (variant, count, times) => page.evaluate(([v, n, t]) => window.chatBench.run(v, n, t), [variant, count, times]);
  console.log(`conversation state benchmark (Chromium ${browser.version()}), ${rounds} rounds, order rotating`);
  for (const variant of VARIANTS) await run(variant, counts[0], 3);

  const times = {};
  for (const count of counts) {
    const perVariant = Object.fromEntries(VARIANTS.map((v) => [v, []]));
    for (let round = 0; round < rounds; round += 1) {
      for (const variant of rotated(VARIANTS, round)) perVariant[variant].push(median(await run(variant, count, FIGURES)));
    }
    times[count] = perVariant;
    console.log(`\n${count.toLocaleString('en')} messages loaded, ms a change (median (min–max) of ${rounds} rounds, each the median of ${FIGURES} bursts)`);
    console.log(`  ${'bare: copy, row appended'.padEnd(34)} ${summary(perVariant['bare-append'], 'ms', 3)}`);
    console.log(`  ${'bare: copy, page in front'.padEnd(34)} ${summary(perVariant['bare-prepend'], 'ms', 3)}`);
    for (const [variant, floor, label, hasGoal] of MEASURED) {
      const ms = perVariant[variant];
      const goal = hasGoal && count >= 100_000 ? `   goal < ${GOAL_MS} ms at 100,000: ${median(ms) < GOAL_MS ? 'met' : 'missed'}` : '';
      console.log(`  ${label.padEnd(34)} ${summary(ms, 'ms', 3).padEnd(28)} ${ratioSummary(ms, perVariant[floor]).padEnd(24)} of ${floor}${goal}`);
    }
  }

  if (counts.length > 1) {
    const [small, large] = [counts[0], counts[counts.length - 1]];
    console.log(`\ngrowth from ${small.toLocaleString('en')} to ${large.toLocaleString('en')} messages (medians)`);
    for (const variant of VARIANTS) console.log(`  ${variant.padEnd(14)} ${growth(small, times[small][variant], large, times[large][variant])}`);
  }
} finally {
  await close();
}
