// Sign-in inside the real desktop host: the page on the host's local origin boots to the
// welcome screen and signs in against the local service on the build's fixed API origin, which
// is a cross-origin request from "zev://desktop.localhost".
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { host_binary, launchHost, LOCAL_ORIGIN, type HostHandle } from '../support/host';
import { startLocalService, type LocalService } from '../support/localService';
import { click_button, fill } from '../support/pageInput';

const apiOrigin = new URL(loadBuildSettings().api_origin);
const hasHost = existsSync(host_binary());

let service: LocalService | null = null;
let host: HostHandle | null = null;

beforeAll(async () => {
  if (!hasHost) return;
  service = await startLocalService({ testMode: true, port: Number(apiOrigin.port) });
  await service.control('/__test/reset');
  await service.control('/__test/seed', {
    users: [{ username: 'hostuser', email: 'host.user@example.com', password: 'host-pass-1' }],
  });
  host = await launchHost();
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

describe.skipIf(!hasHost)('sign-in inside the desktop host', () => {
  it('boots to the welcome screen on the local origin', async () => {
    await host!.page.waitFor(() => document.querySelector('[data-testid="welcome-screen"]') !== null, { timeoutMs: 30_000 });
    expect(await host!.page.evaluate(() => location.origin)).toBe(LOCAL_ORIGIN);
    expect(await host!.page.evaluate(() => document.querySelector('main.shell--boot') !== null)).toBe(true);
  });

  it('signs in against the local service and shows the main shell', async () => {
    const page = host!.page;
    expect(await page.evaluate(click_button, 'Вход')).toBe(true);
    await page.waitFor(() => document.querySelector('input[name="email"]') !== null);
    expect(await page.evaluate(fill, 'email', 'host.user@example.com')).toBe(true);
    expect(await page.evaluate(fill, 'password', 'host-pass-1')).toBe(true);
    expect(await page.evaluate(click_button, 'Войти')).toBe(true);
    const outcome = await page.waitFor(
      () =>
        document.querySelector('main.shell--main') !== null ? 'signed in' : document.querySelector('.welcome-message')?.textContent || null,
      { timeoutMs: 30_000 },
    );
    expect(outcome).toBe('signed in');
    const token = await page.evaluate(() => localStorage.getItem('quen_jwt'));
    expect(token).toBeTruthy();
    const check = await fetch(`${service!.origin}/api/me/capabilities`, { headers: { Authorization: `Bearer ${token}` } });
    expect(check.status).toBe(200);
  });
});
