#!/usr/bin/env node
// Attachment transfer through the client's own code in Debian's Chromium (presign → PUT to the
// TLS storage listener → confirm; authorised GET back) against curl doing the same requests to
// the same service in the same round, and against bare fetch() calls doing them in the same page
// (which shows what the browser itself costs). Sizes: a tenth of the limit and the limit (25 MiB), so
// the growth of the cost with the bytes shows. The order of the variants rotates from
// round to round; ratios are paired round by round (throughput of the client / of the baseline).
// Prints figures; the goal is a ratio of at least 0.8.
//   node bench/attachments/transfer-bench.mjs [--rounds N]   (default 5 rounds)
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchRounds } from '../support/bench-page.mjs';
import { median, pairedRatios, rotated, summary } from '../support/stats.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const webRequire = createRequire(join(root, 'web', 'package.json'));
const buildDir = process.env.ZEV_BUILD_DIR || join(root, 'build');
const rounds = benchRounds(5);
const LIMIT = 26_214_400;
const SIZES = [LIMIT / 10, LIMIT];
const MB = 1024 * 1024;

const tls = join(buildDir, 'dev-tls');
if (!existsSync(join(tls, 'tls.crt'))) throw new Error(`no development certificate in ${tls} (build first)`);
const spki = readFileSync(join(tls, 'tls.spki.sha256'), 'utf8').trim();

// The attachments test page, with the app's build settings, served by the service itself.
const { build } = await import(webRequire.resolve('vite'));
// The same profile the web build picks (web/buildSettings.ts).
const settingsFile = JSON.parse(readFileSync(join(root, 'config', 'build-settings.json'), 'utf8'));
const settings = settingsFile.profiles[process.env.ZEV_PROFILE || settingsFile.profile];
const pageDir = mkdtempSync(join(tmpdir(), 'zev-transfer-bench-'));
const dataDir = mkdtempSync(join(tmpdir(), 'zev-transfer-bench-data-'));
await build({
  configFile: false,
  root: join(root, 'web', 'e2e', 'attachments', 'page'),
  logLevel: 'error',
  define: { __BUILD_SETTINGS__: JSON.stringify(settings) },
  build: { outDir: pageDir, emptyOutDir: true, target: 'chrome102' },
});

const server = spawn(join(buildDir, 'server', 'zev-server'), [
  '--port', '0', '--tls-port', '0', '--tls-cert', join(tls, 'tls.crt'), '--tls-key', join(tls, 'tls.key'),
  '--data', dataDir, '--web', pageDir, '--test-mode', '--quiet',
], { stdio: ['ignore', 'pipe', 'pipe'] });
const origin = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (chunk) => {
    out += chunk;
    const port = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(out);
    if (port && /listening on https/.test(out)) resolve(`http://127.0.0.1:${port[1]}`);
  });
  server.once('exit', (code) => reject(new Error(`zev-server exited with ${code}: ${out}`)));
});
server.stderr.resume();

const { chromium } = webRequire('playwright-core');
const browser = await chromium.launch({
  executablePath: process.env.ZEV_CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run', `--ignore-certificate-errors-spki-list=${spki}`],
});
const scratch = mkdtempSync(join(tmpdir(), 'zev-transfer-bench-files-'));
try {
  const control = async (path, body) => (await fetch(`${origin}${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })).json();
  const seeded = await control('/__test/seed', { users: [{ username: 'bench', email: 'bench@example.test', password: 'bench-password' }] });
  const token = seeded.users[0].token;
  const auth = { Authorization: `Bearer ${token}` };
  const vault = await (await fetch(`${origin}/api/vaults`, { method: 'POST', headers: { ...auth, 'Content-Type': 'application/json' }, body: JSON.stringify({ name: 'bench' }) })).json();

  const page = await browser.newPage();
  await page.goto(`${origin}/index.html`);
  await page.evaluate((t) => localStorage.setItem('quen_jwt', t), token);
  await page.reload();
  await page.waitForFunction(() => window.zevAttachmentsReady === true);

  // Fresh random bytes per transfer: equal bytes would be stored once and skew the figures.
  const client = (size) =>
    page.evaluate(
      async ([bytesWanted, vaultId]) => {
        const { attachments } = window.zevAttachments;
        const bytes = new Uint8Array(bytesWanted);
        for (let at = 0; at < bytes.length; at += 65_536) crypto.getRandomValues(bytes.subarray(at, at + 65_536));
        let started = performance.now();
        const { blob_id } = await attachments.upload_vault_blob(vaultId, bytes);
        const up = performance.now() - started;
        started = performance.now();
        const back = await attachments.download_vault_blob(blob_id);
        const down = performance.now() - started;
        if (back.length !== bytes.length) throw new Error('short download');
        return { up, down };
      },
      [size, vault.id],
    );

  // The same three requests and the GET as plain fetch() calls in the same page.
  const bare = (size) =>
    page.evaluate(
      async ([bytesWanted, vaultId, bearer]) => {
        const bytes = new Uint8Array(bytesWanted);
        for (let at = 0; at < bytes.length; at += 65_536) crypto.getRandomValues(bytes.subarray(at, at + 65_536));
        const json = { Authorization: `Bearer ${bearer}`, 'Content-Type': 'application/json' };
        let started = performance.now();
        const slot = await (await fetch('/api/blob-presign', { method: 'POST', headers: json, body: JSON.stringify({ domain: 'vault', vault_id: vaultId, byte_size: bytesWanted }) })).json();
        const put = await fetch(slot.upload_url, { method: 'PUT', headers: { 'Content-Type': 'application/octet-stream' }, body: bytes });
        if (!put.ok) throw new Error(`PUT answered ${put.status}`);
        const confirmed = await fetch('/api/blob-confirm', { method: 'POST', headers: json, body: JSON.stringify({ domain: 'vault', blob_id: slot.blob_id, vault_id: vaultId, byte_size: bytesWanted }) });
        if (!confirmed.ok) throw new Error(`confirm answered ${confirmed.status}`);
        const up = performance.now() - started;
        started = performance.now();
        const back = await (await fetch(`/api/vault-upload/${slot.blob_id}`, { headers: { Authorization: `Bearer ${bearer}` } })).arrayBuffer();
        const down = performance.now() - started;
        if (back.byteLength !== bytesWanted) throw new Error('short download');
        return { up, down };
      },
      [size, vault.id, token],
    );

  const curl = async (size) => {
    const file = join(scratch, 'bytes');
    writeFileSync(file, execFileSync('head', ['-c', String(size), '/dev/urandom'], { maxBuffer: LIMIT + 1 }));
    let started = performance.now();
    const slot = await (await fetch(`${origin}/api/blob-presign`, { method: 'POST', headers: { ...auth, 'Content-Type': 'application/json' }, body: JSON.stringify({ domain: 'vault', vault_id: vault.id, byte_size: size }) })).json();
    execFileSync('curl', ['-sf', '--cacert', join(tls, 'tls.crt'), '-X', 'PUT', '-H', 'Content-Type: application/octet-stream', '--data-binary', `@${file}`, slot.upload_url]);
    const confirmed = await fetch(`${origin}/api/blob-confirm`, { method: 'POST', headers: { ...auth, 'Content-Type': 'application/json' }, body: JSON.stringify({ domain: 'vault', blob_id: slot.blob_id, vault_id: vault.id, byte_size: size }) });
    if (!confirmed.ok) throw new Error(`confirm answered ${confirmed.status}`);
    const up = performance.now() - started;
    started = performance.now();
    execFileSync('curl', ['-sf', '-H', `Authorization: Bearer ${token}`, '-o', join(scratch, 'back'), `${origin}/api/vault-upload/${slot.blob_id}`]);
    const down = performance.now() - started;
    return { up, down };
  };

  console.log(`attachment transfer benchmark (Chromium ${browser.version()}), ${rounds} rounds, order rotating`);
  const VARIANTS = { client, bare, curl };
  const perSize = {};
  for (const size of SIZES) {
    const f = { client: { up: [], down: [] }, bare: { up: [], down: [] }, curl: { up: [], down: [] } };
    await client(size); // warm-up: connections, the page's code paths
    for (let round = 0; round < rounds; round += 1) {
      for (const who of rotated(Object.keys(VARIANTS), round)) {
        const t = await VARIANTS[who](size);
        f[who].up.push(t.up);
        f[who].down.push(t.down);
      }
    }
    perSize[size] = f;
    const rate = (ms) => ms.map((v) => size / MB / (v / 1000));
    console.log(`\n${(size / MB).toFixed(1)} MiB (median (min–max) of ${rounds} rounds)`);
    for (const [label, values] of [
      ['client upload (presign, PUT, confirm)', f.client.up],
      ['bare fetch upload (same three requests)', f.bare.up],
      ['curl upload (same three requests)', f.curl.up],
      ['client download', f.client.down],
      ['bare fetch download', f.bare.down],
      ['curl download', f.curl.down],
    ])
      console.log(`  ${label.padEnd(40)} ${summary(values).padEnd(28)} ${summary(rate(values), 'MiB/s')}`);
    // Throughput ratio = curl's time / the client's time, round by round.
    console.log(`  upload throughput, client / curl         ${summary(pairedRatios(f.curl.up, f.client.up), 'x', 2)}   (goal ≥ 0.8)`);
    console.log(`  download throughput, client / curl       ${summary(pairedRatios(f.curl.down, f.client.down), 'x', 2)}   (goal ≥ 0.8)`);
    console.log(`  upload throughput, client / bare fetch   ${summary(pairedRatios(f.bare.up, f.client.up), 'x', 2)}`);
    console.log(`  download throughput, client / bare fetch ${summary(pairedRatios(f.bare.down, f.client.down), 'x', 2)}`);
  }
  const [small, large] = SIZES;
  const grow = (key, dir) => (median(perSize[large][key][dir]) / median(perSize[small][key][dir])).toFixed(2);
  console.log(`\ngrowth x10 bytes: client upload x${grow('client', 'up')} time, download x${grow('client', 'down')}; curl upload x${grow('curl', 'up')}, download x${grow('curl', 'down')}`);
} finally {
  await browser.close();
  server.kill('SIGTERM');
  rmSync(scratch, { recursive: true, force: true });
  rmSync(pageDir, { recursive: true, force: true });
  rmSync(dataDir, { recursive: true, force: true });
}
