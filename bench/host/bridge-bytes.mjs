#!/usr/bin/env node
// Bytes through the desktop host's HTTP service against fetch() in the same web view, one run:
//   down  GET of N bytes:  host_fetch(url).bytes()            vs  fetch(url).arrayBuffer()
//   up    PUT of N bytes:  host_fetch(url, {method, body})    vs  fetch(url, {method, body})
// Both talk to the same stand-in storage on the build's storage origin (https://127.0.0.1:8788
// in the local profile, with the build's development certificate), from the real host's page,
// through the web app's own bindings (web/src/host, bundled and injected). Rounds alternate the
// order of the variants; ratios are paired round by round and their median printed.
// Memory: the peak resident size of the host's whole process tree during a transfer, minus the
// size just before it, sampled every 20 ms.
//
// Usage: node bench/host/bridge-bytes.mjs [MiB=25] [rounds=5]   (binds the storage port; the
// host's e2e lock covers it; ZEV_BUILD_DIR defaults to <repo>/build)
import { readFileSync, readdirSync } from 'node:fs';
import { createServer } from 'node:https';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const webRoot = join(root, 'web');
const webRequire = createRequire(join(webRoot, 'package.json'));
const { build, runnerImport } = await import(webRequire.resolve('vite'));
const load = async (path) => (await runnerImport(join(webRoot, path), { configFile: false, root: webRoot, logLevel: 'error' })).module;

const size = Math.round(Number(process.argv[2] || 25) * 1024 * 1024);
const rounds = Number(process.argv[3] || 5);
const { launchHost, LOCAL_ORIGIN } = await load('e2e/support/host.ts');
const { devCertificate } = await load('e2e/support/devCertificate.ts');
const { loadBuildSettings } = await load('buildSettings.ts');
const storage = new URL(loadBuildSettings().storage_origin);
const certificate = devCertificate();
if (!certificate || storage.protocol !== 'https:') {
  console.error('needs the local profile: an https storage origin and build/dev-tls');
  process.exit(1);
}

// The stand-in storage: answers GET /blob/<n> with n bytes, takes any PUT.
const blob = Buffer.alloc(size, 0x5a);
const cors = {
  'Access-Control-Allow-Origin': LOCAL_ORIGIN,
  'Access-Control-Allow-Methods': 'GET, PUT',
  'Access-Control-Allow-Headers': 'content-type',
};
const server = createServer({ cert: readFileSync(certificate.certificate), key: readFileSync(certificate.key) }, (request, response) => {
  if (request.method === 'OPTIONS') return response.writeHead(204, cors).end();
  if (request.method === 'PUT') {
    request.resume();
    request.on('end', () => response.writeHead(200, cors).end());
    return;
  }
  response.writeHead(200, { ...cors, 'Content-Type': 'application/octet-stream', 'Content-Length': size }).end(blob);
});
await new Promise((ready) => server.listen(Number(storage.port || 443), storage.hostname, ready));

// The web app's bindings, as the app ships them.
const bundle = await build({
  configFile: false,
  root: webRoot,
  logLevel: 'error',
  build: { write: false, minify: false, target: 'chrome102', lib: { entry: join(webRoot, 'src/host/index.ts'), formats: ['iife'], name: 'zevHost' } },
});
const bindings = (Array.isArray(bundle) ? bundle[0] : bundle).output[0].code;

// Resident size of a process and all its descendants, in bytes.
function treeResidentBytes(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const queue = [pid]; queue.length; ) {
    const next = queue.pop();
    try {
      total += Number(readFileSync(`/proc/${next}/statm`, 'utf8').split(' ')[1]) * 4096;
    } catch {
      // gone meanwhile
    }
    queue.push(...(children.get(next) ?? []));
  }
  return total;
}

async function measure(host, expression) {
  const before = treeResidentBytes(host.pid);
  let peak = before;
  const sampler = setInterval(() => (peak = Math.max(peak, treeResidentBytes(host.pid))), 20);
  const seconds = await host.page.evaluate(expression);
  clearInterval(sampler);
  peak = Math.max(peak, treeResidentBytes(host.pid));
  return { mbps: size / 1e6 / seconds, growth: (peak - before) / 1e6 };
}

const url = `${storage.origin}/blob/${size}`;
const put = `${storage.origin}/put`;
const timed = (body) => `(async () => { const start = performance.now(); ${body}; return (performance.now() - start) / 1000; })()`;
const variants = {
  'fetch down': timed(`const n = (await (await fetch('${url}')).arrayBuffer()).byteLength; if (n !== ${size}) throw new Error('short: ' + n)`),
  'host down': timed(`const n = (await (await zevHost.host_fetch('${url}')).bytes()).length; if (n !== ${size}) throw new Error('short: ' + n)`),
  'fetch up': timed(`const r = await fetch('${put}', { method: 'PUT', body: window.__benchBody }); if (!r.ok) throw new Error(r.status)`),
  'host up': timed(`const r = await zevHost.host_fetch('${put}', { method: 'PUT', body: window.__benchBody }); if (!r.ok) throw new Error(r.status)`),
};

const host = await launchHost();
const results = Object.fromEntries(Object.keys(variants).map((name) => [name, []]));
try {
  await host.page.waitFor(() => typeof window.__ZEV_HOST__ === 'object', { timeoutMs: 30_000 });
  await host.page.evaluate(bindings);
  await host.page.evaluate(`window.__benchBody = new Uint8Array(${size}).fill(0x5a); true`);
  const names = Object.keys(variants);
  for (const name of names) await measure(host, variants[name]); // warm-up: connections, JIT
  for (let round = 0; round < rounds; round += 1) {
    const order = round % 2 === 0 ? names : [...names].reverse();
    for (const name of order) results[name].push(await measure(host, variants[name]));
  }
} finally {
  await host.stop();
  server.closeAllConnections();
  server.close();
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const paired = (a, b, key) => median(results[a].map((r, i) => r[key] / results[b][i][key]));
console.log(`bytes through the host bridge: ${(size / 1024 / 1024).toFixed(1)} MiB, ${rounds} rounds (medians)`);
for (const name of Object.keys(variants)) {
  console.log(`  ${name.padEnd(11)} ${median(results[name].map((r) => r.mbps)).toFixed(1).padStart(7)} MB/s   peak memory growth ${median(results[name].map((r) => r.growth)).toFixed(1).padStart(6)} MB`);
}
console.log(`  download: host/fetch throughput ${paired('host down', 'fetch down', 'mbps').toFixed(2)} (goal >= 0.5)`);
console.log(`  upload:   host/fetch throughput ${paired('host up', 'fetch up', 'mbps').toFixed(2)} (goal >= 0.5)`);
console.log(`  memory growth per payload byte: down ${(median(results['host down'].map((r) => r.growth)) / (size / 1e6)).toFixed(2)}, up ${(median(results['host up'].map((r) => r.growth)) / (size / 1e6)).toFixed(2)} (fetch: ${(median(results['fetch down'].map((r) => r.growth)) / (size / 1e6)).toFixed(2)}, ${(median(results['fetch up'].map((r) => r.growth)) / (size / 1e6)).toFixed(2)}; goal: under 64 MB for a 25 MB attachment)`);
