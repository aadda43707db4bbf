#!/usr/bin/env node
// Cold start, side by side in one run:
//   host      zev-desktop (embedded assets, bridge, services)
//   bare      a bare Qt web view showing the same web build from disk on the host's own origin
//             (the floor: the same boot screen, none of the host's work)
//   chromium  Debian's Chromium in --app mode on the same build over local HTTP
// Each start is timed to the first contentful paint (the inline splash) and to the largest
// contentful paint (the app's first screen with its text), and its memory (PSS of the whole
// process group) is read there. Each start gets a fresh profile; the disk cache is warm. All
// share one Xvfb display and one private D-Bus session bus (a desktop always has one; without
// it Qt waits for it at start-up). The order of the three rotates from round to round, and the
// ratios are paired round by round.
// Usage: node bench/host/startup.mjs [rounds]   (default 7; ZEV_BUILD_DIR defaults to <repo>/build)
import { spawnSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, startDesktop } from '../support/desktop-session.mjs';
import { buildDir, desktopOrigin, hostBinary, hostEnv, pageTarget, webDist } from '../support/desktop-host.mjs';
import { groupPss, spawnGroup, stopGroup } from '../support/process-group.mjs';
import { ratioSummary, rotated, summary } from '../support/stats.mjs';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const WebSocket = createRequire(join(root, 'web', 'package.json'))('ws');
const rounds = Number(process.argv[2] || 7);
// The largest paint counts once nothing larger has been drawn for this long.
const SETTLED_MS = 1500;

const dist = webDist();
const origin = desktopOrigin();
const host = hostBinary;
const bare = join(buildDir, 'host', 'tools', 'zev-bench-bare-webview');
const built = spawnSync('cmake', ['--build', buildDir, '--target', 'zev-desktop', 'zev-bench-bare-webview'], { stdio: 'inherit' });
if (built.status !== 0) process.exit(1);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.woff2': 'font/woff2', '.woff': 'font/woff', '.json': 'application/json' };
function serveDist() {
  const server = createServer((req, res) => {
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (path === '/') path = '/index.html';
    let file = normalize(join(dist, path));
    if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) file = join(dist, 'index.html');
    res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((res) => server.listen(0, '127.0.0.1', () => res(server)));
}

// Resolves in the page once the largest paint has settled: both paints on the epoch clock
// (null when the page paints nothing within a minute).
const PAINTS = `new Promise((resolve) => {
  let largest = 0;
  let changedAt = performance.now();
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) largest = entry.startTime;
    changedAt = performance.now();
  }).observe({ type: 'largest-contentful-paint', buffered: true });
  const check = () => {
    const first = performance.getEntriesByName('first-contentful-paint')[0];
    if (first && largest > 0 && performance.now() - changedAt >= ${SETTLED_MS}) {
      resolve({ first: performance.timeOrigin + first.startTime, largest: performance.timeOrigin + largest,
        url: location.href });
    } else if (performance.now() > 60000) {
      resolve(null);
    } else {
      setTimeout(check, 25);
    }
  };
  check();
})`;

// Evaluates PAINTS in the page; a document replaced meanwhile (the target is listed while its
// first navigation is still committing) is asked again.
async function paints(port, urlPrefix, child) {
  const target = await pageTarget(port, urlPrefix, child, Date.now() + 60_000);
  const socket = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((res, rej) => (socket.once('open', res), socket.once('error', rej)));
  let id = 0;
  const evaluate = () =>
    new Promise((res) => {
      const my = ++id;
      const onMessage = (data) => {
        const msg = JSON.parse(data.toString());
        if (msg.id !== my) return;
        socket.off('message', onMessage);
        res(msg);
      };
      socket.on('message', onMessage);
      socket.send(JSON.stringify({ id: my, method: 'Runtime.evaluate',
        params: { expression: PAINTS, awaitPromise: true, returnByValue: true } }));
    });
  try {
    const deadline = Date.now() + 60_000;
    while (Date.now() < deadline) {
      const msg = await evaluate();
      const value = msg.result?.result?.value;
      if (value) return value;
      if (!/context was destroyed/i.test(JSON.stringify(msg))) throw new Error(`no paints: ${JSON.stringify(msg)}`);
    }
    throw new Error('the page never settled');
  } finally {
    socket.close();
  }
}

function launch(kind, display, busAddress, httpOrigin, home, port) {
  const env = hostEnv({ display, busAddress }, home, port);
  if (kind === 'host') return { child: spawnGroup(host, [], { env, stdio: 'ignore' }), prefix: origin };
  if (kind === 'bare') return { child: spawnGroup(bare, [dist, origin], { env, stdio: 'ignore' }), prefix: origin };
  const args = [`--app=${httpOrigin}/index.html`, `--user-data-dir=${join(home, 'chromium')}`, `--remote-debugging-port=${port}`,
    '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-sync',
    '--disable-background-networking', '--disable-component-update', '--window-size=1200,800'];
  return { child: spawnGroup('/usr/bin/chromium', args, { env, stdio: 'ignore' }), prefix: httpOrigin };
}

async function measure(kind, display, busAddress, httpOrigin) {
  const home = mkdtempSync(join(tmpdir(), 'zev-bench-'));
  const port = await freePort();
  const startedAt = performance.timeOrigin + performance.now();
  const { child, prefix } = launch(kind, display, busAddress, httpOrigin, home, port);
  try {
    const painted = await paints(port, prefix, child);
    if (!painted.url.startsWith(prefix)) throw new Error(`${kind} left its page for ${painted.url}`);
    return { first: painted.first - startedAt, largest: painted.largest - startedAt, pss: groupPss(child.pid) / 2 ** 20 };
  } finally {
    await stopGroup(child);
    rmSync(home, { recursive: true, force: true });
  }
}

const KINDS = ['host', 'bare', 'chromium'];
const desktop = await startDesktop();
const server = await serveDist();
const httpOrigin = `http://127.0.0.1:${server.address().port}`;
const results = Object.fromEntries(KINDS.map((kind) => [kind, { first: [], largest: [], pss: [] }]));
try {
  for (let round = 0; round < rounds; round++) {
    for (const kind of rotated(KINDS, round)) {
      const figures = await measure(kind, desktop.display, desktop.busAddress, httpOrigin);
      for (const [name, value] of Object.entries(figures)) results[kind][name].push(value);
    }
  }
} finally {
  server.close();
  await desktop.close();
}

console.log(`cold start, ${rounds} rounds, order rotating (web build ${dist}; median (min–max))`);
console.log(`${''.padEnd(9)} ${'first paint (splash)'.padEnd(26)} ${'largest paint (app text)'.padEnd(26)} memory at largest paint (PSS)`);
for (const kind of KINDS) {
  const r = results[kind];
  console.log(`${kind.padEnd(9)} ${summary(r.first, 'ms', 0).padEnd(26)} ${summary(r.largest, 'ms', 0).padEnd(26)} ${summary(r.pss, 'MiB', 0)}`);
}
for (const other of ['bare', 'chromium']) {
  const label = other === 'bare' ? 'host / bare Qt web view' : 'host / chromium --app';
  const ratio = (name) => ratioSummary(results.host[name], results[other][name]);
  console.log(`${label.padEnd(24)} first paint ${ratio('first')}   largest paint ${ratio('largest')}   memory ${ratio('pss')}`);
}
