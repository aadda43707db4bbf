#!/usr/bin/env node
// What ./scripts/run.sh costs before the window appears when nothing changed since the last
// run, against starting the built host directly (the floor), in one run: both start from the
// same build on a private Xvfb display and D-Bus bus, with a fresh home (web profile) and service
// data folder each time; the order alternates and the ratios are paired.
// run.sh starts the local service on port 8787 (compiled into the host): nothing else may hold
// that port meanwhile.
// Usage: node bench/host/run-script.mjs [rounds]   (default 5; ZEV_BUILD_DIR defaults to <repo>/build)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { sleep, startDesktop } from '../support/desktop-session.mjs';
import { spawnGroup, stopGroup } from '../support/process-group.mjs';
import { ratioSummary, rotated, summary } from '../support/stats.mjs';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const buildDir = process.env.ZEV_BUILD_DIR || join(root, 'build');
const rounds = Number(process.argv[2] || 5);
const WINDOW_TITLE = 'ZEV';

function windowShown(display) {
  try {
    const info = execFileSync('xwininfo', ['-display', display, '-name', WINDOW_TITLE], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return /Map State: IsViewable/.test(info);
  } catch {
    return false;
  }
}

const COMMANDS = {
  'run.sh': [join(root, 'scripts', 'run.sh'), []],
  'host alone': [join(buildDir, 'host', 'zev-desktop'), []],
};

async function timeToWindow(kind, desktop) {
  const home = mkdtempSync(join(tmpdir(), 'zev-bench-run-'));
  const env = {
    ...process.env, HOME: home, DISPLAY: desktop.display, DBUS_SESSION_BUS_ADDRESS: desktop.busAddress,
    XDG_RUNTIME_DIR: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
    ZEV_BUILD_DIR: buildDir, ZEV_SERVER_DATA: join(home, 'service'), QT_QPA_PLATFORM: 'xcb',
    QTWEBENGINE_CHROMIUM_FLAGS: process.getuid() === 0 ? '--no-sandbox' : '',
  };
  const [command, args] = COMMANDS[kind];
  // The X server drops the window of the previous start a moment after its process has gone.
  while (windowShown(desktop.display)) await sleep(50);
  const started = performance.now();
  const child = spawnGroup(command, args, { env, stdio: 'ignore' });
  try {
    while (!windowShown(desktop.display)) {
      if (child.exitCode !== null) throw new Error(`${kind} exited with ${child.exitCode} before its window appeared`);
      if (performance.now() - started > 30 * 60_000) throw new Error(`${kind}: no window after 30 minutes`);
      await sleep(50);
    }
    return performance.now() - started;
  } finally {
    await stopGroup(child);
    rmSync(home, { recursive: true, force: true });
  }
}

const desktop = await startDesktop();
const kinds = Object.keys(COMMANDS);
const times = Object.fromEntries(kinds.map((kind) => [kind, []]));
try {
  // Whatever a first run builds is not part of the figure.
  const firstRun = await timeToWindow('run.sh', desktop);
  console.log(`first run.sh to a shown window (builds what changed): ${(firstRun / 1000).toFixed(1)} s`);
  for (let round = 0; round < rounds; round++) {
    for (const kind of rotated(kinds, round)) times[kind].push(await timeToWindow(kind, desktop));
  }
} finally {
  await desktop.close();
}

console.log(`start to a shown window with nothing changed, ${rounds} rounds, order alternating (median (min–max))`);
const seconds = (ms) => ms.map((t) => t / 1000);
for (const kind of kinds) console.log(`  ${kind.padEnd(12)} ${summary(seconds(times[kind]), 's', 1)}`);
console.log(`  run.sh / host alone: ${ratioSummary(times['run.sh'], times['host alone'])}`);
