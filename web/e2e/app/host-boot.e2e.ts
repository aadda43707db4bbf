// The same road inside the real desktop host: the page on the host's local origin signs a seeded
// user in against the local service, and the provider tree's real-time channel logs its socket
// in, which is what lets the boot overlay leave on its own.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import { startLocalService, type LocalService } from '../support/localService';
import { click_button, fill } from '../support/pageInput';

const apiOrigin = new URL(loadBuildSettings().api_origin);
const hasHost = existsSync(host_binary());

let service: LocalService | null = null;
let host: HostHandle | null = null;
let userId = '';

beforeAll(async () => {
  if (!hasHost) return;
  // The host's build talks to the fixed API origin of the build settings.
  service = await startLocalService({ testMode: true, port: Number(apiOrigin.port) });
  await service.control('/__test/reset');
  const seeded = await service.control<{ users: { user_id: string }[] }>('/__test/seed', {
    users: [{ username: 'host_boot', email: 'host.boot@example.com', password: 'host-boot-1' }],
  });
  userId = seeded.users[0].user_id;
  host = await launchHost();
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
});

async function logged_in_sockets(): Promise<number> {
  return (await service!.control<{ sockets: number }>('/__test/ws/inject', { user_id: userId, raw: '{}' })).sockets;
}

describe.skipIf(!hasHost)('the app inside the desktop host', () => {
  it('signs in and the socket logs in through the provider tree', async () => {
    const page = host!.page;
    await page.waitFor(() => document.querySelector('[data-testid="welcome-screen"]') !== null, { timeoutMs: 30_000 });
    expect(await logged_in_sockets()).toBe(0);

    expect(await page.evaluate(click_button, 'Вход')).toBe(true);
    await page.waitFor(() => document.querySelector('input[name="email"]') !== null);
    expect(await page.evaluate(fill, 'email', 'host.boot@example.com')).toBe(true);
    expect(await page.evaluate(fill, 'password', 'host-boot-1')).toBe(true);
    expect(await page.evaluate(click_button, 'Войти')).toBe(true);

    const outcome = await page.waitFor(
      () =>
        document.querySelector('main.shell--main') !== null && document.querySelector('[data-testid="boot-overlay"]') === null
          ? 'in'
          : document.querySelector('.welcome-message')?.textContent || null,
      { timeoutMs: 30_000 },
    );
    expect(outcome).toBe('in');
    await expect.poll(logged_in_sockets, { timeout: 10_000 }).toBe(1);
  });
});
