#!/usr/bin/env node
// A large board in Debian's Chromium, in the app's own board strip (drag and drop, sortable
// columns and cards, the card faces), beside the floor of the same cards as plain elements
// measured in the same round:
//   first paint: ms from mounting the board (its session loading the board's record) to the frame
//   that paints its first card;
//   dragging: a card pressed, then carried across four columns and back, one pointer move a
//   frame; the length of every frame, as the 95th percentile and the share over 16.7 ms.
// The board has 50 columns; the cards are spread evenly over them. The order of the variants
// rotates from round to round; ratios are paired round by round.
// Goal: frames' 95th percentile under 16.7 ms while dragging, i.e. within one frame at 60 Hz.
//   node bench/boards/board-bench.mjs [cards...] [--rounds N]
//   (default: 5000 10000 100000 cards, 3 rounds)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchCounts, benchRounds, openBenchBrowser } from '../support/bench-page.mjs';
import { growth, median, ratioSummary, rotated, summary } from '../support/stats.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const args = process.argv.slice(2);
const counts = args.some((arg) => Number(arg) > 0) ? benchCounts(args) : [5000, 10_000, 100_000];
const rounds = benchRounds(3, args);
const COLUMNS = 50;
const FRAME_MS = 1000 / 60;
// Frame times come from animation-frame stamps, which land on vsync: a frame that makes its vsync
// measures 16.7 ms give or take the timer's jitter, one that misses it 33.3 ms.
const JITTER_MS = 0.5;
const VARIANTS = ['app', 'bare'];
const LABEL = { app: 'board', bare: 'plain cards' };
const STEPS = 120;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const { browser, origin, close } = await openBenchBrowser(join(here, 'board-page'), 'zev-board-bench-', { withApp: true });
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
page.on('pageerror', (error) => console.error('page error:', error.message));
const call = (method, ...rest) => page.evaluate(([m, a]) => window.boardBench[m](...a), [method, rest]);
const nextFrame = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));

/** Presses the first card of the first column and carries it four columns right and back. */
async function drag(variant) {
  const from = await call('cardCentre', variant, 0);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  // Past the 6 px the pointer must travel before a drag starts.
  await page.mouse.move(from.x + 10, from.y + 4);
  await nextFrame();
  await call('startFrames');
  const span = 4 * 292;
  for (let i = 1; i <= STEPS; i++) {
    const t = i <= STEPS / 2 ? i / (STEPS / 2) : (STEPS - i) / (STEPS / 2);
    await page.mouse.move(from.x + 10 + t * span, from.y + 4 + 40 * Math.sin(i / 8));
    await nextFrame();
  }
  const frames = await call('stopFrames');
  await page.mouse.up();
  await nextFrame();
  return frames;
}

try {
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.boardBench === 'object');
  console.log(`board benchmark (Chromium ${browser.version()}), ${COLUMNS} columns, ${rounds} rounds, order rotating, load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  const figures = {};
  for (const count of counts) {
    await call('prepare', COLUMNS, count);
    const paint = { app: [], bare: [] };
    const p95 = { app: [], bare: [] };
    const slow = { app: [], bare: [] };
    for (let round = 0; round < rounds; round++) {
      for (const variant of rotated(VARIANTS, round)) {
        await page.reload();
        await page.waitForFunction(() => typeof window.boardBench === 'object');
        await call('prepare', COLUMNS, count);
        paint[variant].push(await call('mount', variant));
        const frames = await drag(variant);
        p95[variant].push(percentile(frames, 95));
        slow[variant].push(frames.filter((ms) => ms > FRAME_MS + JITTER_MS).length / frames.length);
        await call('unmount');
      }
      process.stderr.write(`  ${count} cards, round ${round + 1} of ${rounds} done\n`);
    }
    figures[count] = { paint, p95 };
    console.log(`\n${count} cards on ${COLUMNS} columns`);
    for (const variant of VARIANTS) {
      console.log(`  ${LABEL[variant].padEnd(12)} first paint ${summary(paint[variant])}, drag frame p95 ${summary(p95[variant])}, frames over 16.7 ms ${summary(slow[variant].map((s) => s * 100), '%', 0)}`);
    }
    console.log(`  board / plain: first paint ${ratioSummary(paint.app, paint.bare)}, drag frame p95 ${ratioSummary(p95.app, p95.bare)}`);
    const goal = median(p95.app) < FRAME_MS + JITTER_MS ? 'met' : 'missed';
    console.log(`  goal: drag frame p95 under 16.7 ms: ${goal}`);
  }
  if (counts.length > 1) {
    const [small, large] = [counts[0], counts[counts.length - 1]];
    console.log(`\ngrowth from ${small} to ${large} cards`);
    for (const variant of VARIANTS) {
      console.log(`  ${LABEL[variant].padEnd(12)} first paint ${growth(small, figures[small].paint[variant], large, figures[large].paint[variant])}`);
      console.log(`  ${''.padEnd(12)} drag frame p95 ${growth(small, figures[small].p95[variant], large, figures[large].p95[variant])}`);
    }
  }
} finally {
  await close();
}
