import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:https';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { devCertificate } from '../support/devCertificate';
import { server_binary, startLocalService } from '../support/localService';

describe('startLocalService', () => {
  it('starts the service on a free port with its own data directory and removes it on stop', async () => {
    const service = await startLocalService({ testMode: true });
    try {
      const health = await (await fetch(`${service.origin}/health`)).json();
      expect(health).toMatchObject({ ok: true });
      const seeded = await service.control<{ users: { username: string; token: string }[] }>('/__test/seed', {
        users: [{ username: 'probe', email: 'probe@example.test', password: 'probe-password' }],
      });
      expect(seeded.users[0].username).toBe('probe');
      expect(existsSync(service.dataDir)).toBe(true);
    } finally {
      await service.stop();
    }
    expect(existsSync(service.dataDir)).toBe(false);
  });

  it('keeps the test controls closed without test mode', async () => {
    const service = await startLocalService();
    try {
      const res = await fetch(`${service.origin}/__test/reset`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: '{}',
      });
      expect(res.status).toBe(404);
    } finally {
      await service.stop();
    }
  });
});

describe.skipIf(!devCertificate())('the TLS listener in the browser', () => {
  const browser = useBrowser();

  it('is trusted by the build\'s development certificate, and no other certificate is', async () => {
    const service = await startLocalService();
    const scratch = mkdtempSync(join(tmpdir(), 'zev-other-certificate-'));
    execFileSync(join(dirname(server_binary()), 'zev-devcert'), [scratch]);
    const stranger = createServer(
      { cert: readFileSync(join(scratch, 'tls.crt')), key: readFileSync(join(scratch, 'tls.key')) },
      (_request, response) => response.end('{"ok":true}'),
    );
    await new Promise<void>((ready) => stranger.listen(0, '127.0.0.1', ready));
    try {
      const page = await (await browser.context()).newPage();
      const health = await page.goto(`${service.tlsOrigin}/health`);
      expect(await health?.json()).toMatchObject({ ok: true });
      await expect(page.goto(`https://127.0.0.1:${(stranger.address() as AddressInfo).port}/`)).rejects.toThrow(/CERT/);
    } finally {
      stranger.closeAllConnections();
      stranger.close();
      rmSync(scratch, { recursive: true, force: true });
      await service.stop();
    }
  });
});
