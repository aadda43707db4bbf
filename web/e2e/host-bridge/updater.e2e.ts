// The updater inside the real host, against a stand-in update service on the build's update
// origin (over TLS with the build's development certificate, as the local service serves it): a
// package signed with the build's development key is handed to the installer step (here a script
// that leaves a mark) and the host exits with code 0; a tampered package is refused, runs
// nothing, and the host keeps running.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { devCertificate } from '../support/devCertificate';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import { callBridge } from './bridgeCall';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const buildDir = process.env.ZEV_BUILD_DIR || join(repoRoot, 'build');
const devKey = join(buildDir, 'host', 'dev-update-key', 'update.key');
const signTool = join(buildDir, 'host', 'tools', 'zev-devkey');
const updateOrigin = new URL(loadBuildSettings().update_origin);
const certificate = devCertificate();
// Only the local profile's loopback origin, with its development certificate, can be stood in for.
const canStandIn =
  existsSync(host_binary()) && existsSync(devKey) && existsSync(signTool) && certificate !== null &&
  updateOrigin.protocol === 'https:' && updateOrigin.hostname === '127.0.0.1';

let scratch: string;
let server: Server | undefined;
let serverUp = false;
let packageBytes = Buffer.alloc(0);
let signature = '';
const marker = () => join(scratch, 'installer-ran');

function publish(tampered: boolean) {
  const script = join(scratch, 'zev-update.run');
  writeFileSync(script, `#!/bin/sh\necho installed > '${marker()}'\n`);
  execFileSync(signTool, ['sign', devKey, script]);
  signature = readFileSync(`${script}.sig`, 'utf8');
  packageBytes = readFileSync(script);
  if (tampered) packageBytes = Buffer.from(packageBytes.toString().replace('installed', 'tampered!'));
}

async function launch(): Promise<HostHandle> {
  const host = await launchHost();
  await host.page.waitFor(() => typeof (window as unknown as { __ZEV_HOST__?: unknown }).__ZEV_HOST__ === 'object', {
    timeoutMs: 20_000,
  });
  return host;
}

async function checkAndInstall(host: HostHandle) {
  const offer = await callBridge(host, 'plugin:updater|check');
  expect(offer).toMatchObject({ ok: true, value: { version: '4.3.0', currentVersion: '4.2.18' } });
  const rid = (offer as { value: { rid: number } }).value.rid;
  // The answer may never come when the host exits at once; the exit code tells.
  void callBridge(host, 'plugin:updater|download_and_install', { rid, channel: 'updater://progress/e2e' }).catch(() => null);
  return rid;
}

beforeAll(async () => {
  if (!canStandIn) return;
  scratch = mkdtempSync(join(tmpdir(), 'zev-updater-'));
  server = createServer({ cert: readFileSync(certificate!.certificate), key: readFileSync(certificate!.key) }, (request, response) => {
    if (request.url?.startsWith('/api/desktop/updates/')) {
      response.writeHead(200, { 'Content-Type': 'application/json' }).end(
        JSON.stringify({
          version: '4.3.0',
          notes: 'Исправления',
          pub_date: '2026-12-16T10:00:00.000Z',
          url: `${updateOrigin.origin}/updates/packages/zev-update.run`,
          signature,
        }),
      );
    } else if (request.url === '/updates/packages/zev-update.run') {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(packageBytes);
    } else {
      response.writeHead(404).end();
    }
  });
  serverUp = await new Promise<boolean>((done) => {
    server!.once('error', () => done(false));
    server!.listen(Number(updateOrigin.port || 443), updateOrigin.hostname, () => done(true));
  });
  if (!serverUp) console.warn(`the update origin ${updateOrigin.origin} is taken; the updater tests are skipped`);
}, 30_000);

afterAll(async () => {
  if (serverUp) {
    server!.closeAllConnections();
    await new Promise((r) => server!.close(r));
  }
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe.skipIf(!canStandIn)('the updater in the desktop host', () => {
  it('installs a package signed with the build key and exits with code 0', async ({ skip }) => {
    if (!serverUp) skip();
    publish(false);
    const host = await launch();
    try {
      await checkAndInstall(host);
      expect(await host.waitForExit(30_000)).toBe(0);
      const deadline = Date.now() + 10_000;
      while (!existsSync(marker()) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      expect(readFileSync(marker(), 'utf8').trim()).toBe('installed');
    } finally {
      await host.stop();
    }
  }, 90_000);

  it('refuses a tampered package, runs nothing and keeps running', async ({ skip }) => {
    if (!serverUp) skip();
    rmSync(marker(), { force: true });
    publish(true);
    const host = await launch();
    try {
      const offer = await callBridge(host, 'plugin:updater|check');
      const rid = (offer as { value: { rid: number } }).value.rid;
      const outcome = await callBridge(host, 'plugin:updater|download_and_install', { rid });
      expect(outcome).toEqual({ ok: false, error: expect.stringContaining('signature does not match') });
      expect(existsSync(marker())).toBe(false);
      expect(host.exitCode()).toBeNull();
    } finally {
      await host.stop();
    }
  }, 90_000);
});
