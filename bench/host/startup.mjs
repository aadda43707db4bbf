#!/usr/bin/env node
// Cold start to the first contentful paint of index.html, side by side in one run:
//   host      zev-desktop (embedded assets, bridge, services)
//   bare      a bare Qt web view showing the same web build from disk (the floor)
//   chromium  Debian's Chromium in --app mode on the same build over local HTTP
// Each start gets a fresh profile; the disk cache is warm. All three share one Xvfb display and
// one private D-Bus session bus (a desktop always has one; without it Qt waits for it at start-up).
// Runs alternate between the three.
// Usage: node bench/host/startup.mjs [runs]   (ZEV_BUILD_DIR defaults to <repo>/build)
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, resolve, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const WebSocket = createRequire(join(root, 'web', 'package.json'))('ws');
const buildDir = process.env.ZEV_BUILD_DIR || join(root, 'build');
const runs = Number(process.argv[2] || 5);

function cacheValue(name) {
  const cache = readFileSync(join(buildDir, 'CMakeCache.txt'), 'utf8');
  const match = new RegExp(`^${name}:[A-Z]+=(.*)$`, 'm').exec(cache);
  return match ? match[1] : undefined;
}

const dist = cacheValue('ZEV_WEB_DIST') || join(root, 'web', 'dist');
const host = join(buildDir, 'host', 'zev-desktop');
const bare = join(buildDir, 'host', 'tools', 'zev-bench-bare-webview');
if (!existsSync(bare)) {
  const built = spawnSync('cmake', ['--build', buildDir, '--target', 'zev-bench-bare-webview'], { stdio: 'inherit' });
  if (built.status !== 0) process.exit(1);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const freePort = () =>
  new Promise((res) => {
    const s = createNetServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });

async function startXvfb() {
  for (let i = 0; i < 20; i++) {
    const n = 100 + Math.floor(Math.random() * 800);
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const child = spawn('Xvfb', [`:${n}`, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    for (let t = 0; t < 200 && !existsSync(`/tmp/.X11-unix/X${n}`); t++) await sleep(20);
    if (existsSync(`/tmp/.X11-unix/X${n}`)) return { display: `:${n}`, child };
    child.kill('SIGKILL');
  }
  throw new Error('no free X display');
}

async function startBus() {
  const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout.on('data', (chunk) => (out += chunk.toString()));
  for (let t = 0; t < 500 && !out.includes('\n'); t++) await sleep(10);
  return { address: out.split('\n')[0].trim(), child };
}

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

async function firstPaint(port, urlPrefix, startedAt, child) {
  const deadline = Date.now() + 60_000;
  let target;
  while (!target) {
    if (child.exitCode !== null) throw new Error(`exited with ${child.exitCode}`);
    if (Date.now() > deadline) throw new Error('no page');
    try {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      target = list.find((t) => t.type === 'page' && t.url.startsWith(urlPrefix));
    } catch {
      /* not listening yet */
    }
    if (!target) await sleep(25);
  }
  const socket = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((res, rej) => (socket.once('open', res), socket.once('error', rej)));
  let id = 0;
  const evaluate = (expression) =>
    new Promise((res) => {
      const my = ++id;
      const onMessage = (data) => {
        const msg = JSON.parse(data.toString());
        if (msg.id === my) {
          socket.off('message', onMessage);
          res(msg.result?.result?.value);
        }
      };
      socket.on('message', onMessage);
      socket.send(JSON.stringify({ id: my, method: 'Runtime.evaluate', params: { expression, returnByValue: true } }));
    });
  let paint;
  while (!paint) {
    if (Date.now() > deadline) throw new Error('no first paint');
    paint = await evaluate(`(() => {
      const fcp = performance.getEntriesByName('first-contentful-paint')[0] || performance.getEntriesByName('first-paint')[0];
      return fcp ? performance.timeOrigin + fcp.startTime : 0;
    })()`);
    if (!paint) await sleep(25);
  }
  socket.close();
  return paint - startedAt;
}

async function measure(kind, display, busAddress, httpOrigin) {
  const home = mkdtempSync(join(tmpdir(), 'zev-bench-'));
  const port = await freePort();
  const env = {
    PATH: process.env.PATH, HOME: home, DISPLAY: display, LANG: 'C.UTF-8', DBUS_SESSION_BUS_ADDRESS: busAddress,
    XDG_RUNTIME_DIR: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
    QT_QPA_PLATFORM: 'xcb', QTWEBENGINE_REMOTE_DEBUGGING: String(port),
    QTWEBENGINE_CHROMIUM_FLAGS: process.getuid() === 0 ? '--no-sandbox --disable-gpu' : '--disable-gpu',
  };
  let command;
  let args = [];
  let prefix;
  if (kind === 'host') {
    command = host;
    prefix = 'zev://desktop.localhost/';
  } else if (kind === 'bare') {
    command = bare;
    args = [dist];
    prefix = 'bare://app/';
  } else {
    command = '/usr/bin/chromium';
    args = [`--app=${httpOrigin}/index.html`, `--user-data-dir=${join(home, 'chromium')}`, `--remote-debugging-port=${port}`,
      '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-sync',
      '--disable-background-networking', '--disable-component-update', '--window-size=1200,800'];
    prefix = httpOrigin;
  }
  const startedAt = performance.timeOrigin + performance.now();
  const child = spawn(command, args, { env, stdio: 'ignore' });
  try {
    return await firstPaint(port, prefix, startedAt, child);
  } finally {
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
    await exited;
    clearTimeout(timer);
    rmSync(home, { recursive: true, force: true });
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const xvfb = await startXvfb();
const bus = await startBus();
const server = await serveDist();
const httpOrigin = `http://127.0.0.1:${server.address().port}`;
const results = { host: [], bare: [], chromium: [] };
try {
  for (let i = 0; i < runs; i++) {
    for (const kind of Object.keys(results)) results[kind].push(await measure(kind, xvfb.display, bus.address, httpOrigin));
  }
} finally {
  server.close();
  bus.child.kill('SIGTERM');
  xvfb.child.kill('SIGTERM');
}

console.log(`cold start to first contentful paint of index.html, ${runs} runs each (web build ${dist})`);
for (const [kind, times] of Object.entries(results)) {
  console.log(`${kind.padEnd(9)} median ${median(times).toFixed(0).padStart(5)} ms   min ${Math.min(...times).toFixed(0).padStart(5)} ms`);
}
console.log(`host / bare Qt web view: ${(median(results.host) / median(results.bare)).toFixed(2)}`);
console.log(`host / chromium --app:   ${(median(results.host) / median(results.chromium)).toFixed(2)}`);
