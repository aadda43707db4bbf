#!/usr/bin/env node
// A long cached conversation in Debian's Chromium, in the app's sidebar and conversation view
// over the real message store, beside the floor of a plain list of the same stored rows (bare
// cursor walk, plain text in a plain reversed column) measured in the same round:
//   choosing the conversation: ms from the click to the frame that paints its newest message,
//   on a freshly loaded page;
//   scrolling back through 2,000 messages, older pages loading as the top comes near: the length
//   of every frame, as the 95th percentile and the share over 16.7 ms.
// The app runs twice: as a new user finds it (the background grain at its default level) and
// with the grain switched off, which shows what the grain's blending costs on this compositor.
// The order of the variants rotates from round to round; ratios are paired round by round.
// Goal: frames' 95th percentile under 16.7 ms while scrolling back, i.e. within one frame at 60 Hz.
//   node bench/web/conversation-bench.mjs [counts...] [--rounds N] [--back M] [--gpu | --host]
//   (default: 10000 100000, 3 rounds, 2,000 messages back; a smaller M for a quick look on a busy machine)
// --gpu composites through SwiftShader's GL instead of the software compositor, standing in for a
// machine with a graphics card (the grain's blending is a shader there).
// --host runs the same page, the plain list included, inside the real desktop host under Xvfb
// instead of Chromium (conversation-host.mjs; ZEV_BUILD_DIR names the build). It binds no fixed
// port. Each run prints one progress line to stderr as it ends: a run of the app scrolling back
// takes minutes on a busy machine.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchCounts, benchRounds, openBenchBrowser } from '../support/bench-page.mjs';
import { growth, median, ratioSummary, rotated, summary } from '../support/stats.mjs';
import { openHostBench } from './conversation-host.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const inHost = process.argv.includes('--host');
const gpuCompositing = process.argv.includes('--gpu');
const args = process.argv.slice(2).filter((arg) => arg !== '--host' && arg !== '--gpu');
const counts = benchCounts(args);
const rounds = benchRounds(3, args);
const backAt = process.argv.indexOf('--back');
const BACK = backAt >= 0 && Number(process.argv[backAt + 1]) > 0 ? Number(process.argv[backAt + 1]) : 2000;
const FRAME_MS = 1000 / 60;
// Frame times come from animation-frame stamps, which land on vsync: a frame that makes its vsync
// measures 16.7 ms give or take the timer's jitter, one that misses it 33.3 ms. The share of slow
// frames and the goal both allow that jitter.
const JITTER_MS = 0.5;
const VARIANTS = ['app', 'app-no-grain', 'bare'];
const LABEL = { app: 'app', 'app-no-grain': 'app, grain off', bare: 'plain list' };

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

/** Which compositor the browser runs, as its GPU process reports it. */
async function compositor(browser) {
  const session = await browser.newBrowserCDPSession();
  const { gpu } = await session.send('SystemInfo.getInfo');
  await session.detach();
  const status = gpu.featureStatus?.gpu_compositing ?? 'unknown';
  return status.startsWith('enabled') ? 'GPU compositing (SwiftShader)' : 'software compositing';
}

/** The page in Debian's Chromium, served from a loopback port. */
async function openChromiumBench() {
  const { browser, origin, close } = await openBenchBrowser(join(here, 'conversation-page'), 'zev-conversation-bench-', { withApp: true, gpuCompositing });
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  page.on('pageerror', (error) => console.error('page error:', error.message));
  return {
    name: `Chromium ${browser.version()}, ${await compositor(browser)}`,
    load: async () => {
      await page.goto(`${origin}/`);
      await page.waitForFunction(() => typeof window.conversationBench === 'object');
    },
    call: (method, ...args) => page.evaluate(([m, a]) => window.conversationBench[m](...a), [method, args]),
    close,
  };
}

const bench = inHost ? await openHostBench(join(here, 'conversation-page', 'main.tsx')) : await openChromiumBench();
const { load, call } = bench;
try {
  await load();
  console.log(`conversation benchmark (${bench.name}), ${rounds} rounds, order rotating, load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);

  const figures = {};
  for (const count of counts) {
    const user = `conversation-bench-${count}-${Date.now()}`;
    const newestId = await call('fill', user, count);
    const perVariant = (make) => Object.fromEntries(VARIANTS.map((v) => [v, make()]));
    const f = { open: perVariant(() => []), p95: perVariant(() => []), slow: perVariant(() => []), frames: perVariant(() => 0) };
    for (let round = 0; round < rounds; round += 1) {
      for (const variant of rotated(VARIANTS, round)) {
        await load();
        await call('mount', variant, user);
        f.open[variant].push(await call('open', newestId));
        const run = await call('scrollBack', count, BACK);
        if (run.rowsShown <= BACK) console.error(`  ${variant}: only ${run.rowsShown} rows shown after ${run.frames.length} frames`);
        f.p95[variant].push(percentile(run.frames, 95));
        f.slow[variant].push((100 * run.frames.filter((ms) => ms > FRAME_MS + JITTER_MS).length) / run.frames.length);
        f.frames[variant] = run.frames.length;
        console.error(`  ${count} round ${round + 1} ${variant}: open ${f.open[variant].at(-1).toFixed(0)} ms, frame p95 ${f.p95[variant].at(-1).toFixed(1)} ms over ${run.frames.length} frames`);
      }
    }
    await load();
    await call('drop', user);
    figures[count] = f;

    const line = (label, values, unit = 'ms') => console.log(`  ${label.padEnd(58)} ${summary(values, unit)}`);
    console.log(`\n${count.toLocaleString('en')} cached messages in the chat (median (min–max) of ${rounds} rounds)`);
    for (const v of VARIANTS) line(`${LABEL[v]}: choose the chat to newest row painted`, f.open[v]);
    for (const v of VARIANTS) line(`${LABEL[v]}: scroll back ${BACK} messages, frame p95`, f.p95[v]);
    for (const v of VARIANTS) line(`${LABEL[v]}: frames over 16.7 ms`, f.slow[v], '%');
    console.log(`  frames in the last scroll: ${VARIANTS.map((v) => `${LABEL[v]} ${f.frames[v]}`).join(', ')}`);
    console.log('  ratios to the plain list, paired by round:');
    for (const v of VARIANTS.filter((v) => v !== 'bare')) {
      console.log(`    ${(LABEL[v] + ':').padEnd(16)} choose to painted  ${ratioSummary(f.open[v], f.open.bare)}`);
      console.log(`    ${(LABEL[v] + ':').padEnd(16)} scroll frame p95   ${ratioSummary(f.p95[v], f.p95.bare)}`);
    }
    for (const v of VARIANTS.filter((v) => v !== 'bare')) {
      const ok = median(f.p95[v]) <= FRAME_MS + JITTER_MS;
      console.log(`  goal (${LABEL[v]}): frame p95 within one frame at 60 Hz (${FRAME_MS.toFixed(1)} ms, timer jitter allowed) while scrolling back: ${ok ? 'met' : 'missed'} (${median(f.p95[v]).toFixed(1)} ms)`);
    }
  }

  if (counts.length > 1) {
    const [small, large] = [counts[0], counts[counts.length - 1]];
    const a = figures[small];
    const b = figures[large];
    console.log(`\ngrowth from ${small.toLocaleString('en')} to ${large.toLocaleString('en')} cached messages (medians)`);
    for (const v of VARIANTS) {
      console.log(`  ${LABEL[v].padEnd(15)} choose to painted   ${growth(small, a.open[v], large, b.open[v])}`);
      console.log(`  ${LABEL[v].padEnd(15)} scroll frame p95    ${growth(small, a.p95[v], large, b.p95[v])}`);
    }
  }
} finally {
  await bench.close();
}
