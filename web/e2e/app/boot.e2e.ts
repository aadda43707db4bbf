// The whole app as a browser loads it from the local service: the session core behind sign-in,
// and the real-time channel logging in through the provider tree once a seeded user signs in.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { signIn, startAppService } from '../support/webApp';

const chromium = useBrowser();
let service: LocalService;

type Seeded = { users: { user_id: string; token: string }[] };

beforeAll(async () => {
  service = await startAppService({ testMode: true });
});
afterAll(async () => {
  await service?.stop();
});
beforeEach(async () => {
  await service.control('/__test/reset');
  await service.control('/__test/config', { min_client_version: null });
});

async function open_app(): Promise<Page> {
  const context = await chromium.context({ viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${service.origin}/`);
  return page;
}

/** Logged-in sockets the service holds for the user (an empty injection reports the count). */
async function logged_in_sockets(userId: string): Promise<number> {
  const answer = await service.control<{ sockets: number }>('/__test/ws/inject', { user_id: userId, raw: '{}' });
  return answer.sockets;
}

/** Login answers the service received from the user's sockets since `since` (ms). */
async function logins_since(userId: string, since: number): Promise<number> {
  const log = await service.control<{ frames: { type: string }[] }>(`/__test/ws/received?user_id=${userId}&since=${since}`, undefined, 'GET');
  return log.frames.filter((frame) => frame.type === 'auth.response').length;
}

describe('the app against the local service', () => {
  it('signs a seeded user in and logs the real-time socket in through the provider tree', async () => {
    const seeded = await service.control<Seeded>('/__test/seed', {
      users: [{ username: 'boot_anna', email: 'boot_anna@example.test', password: 'boot-pass-1' }],
    });
    const userId = seeded.users[0].user_id;
    const page = await open_app();
    expect(await logged_in_sockets(userId)).toBe(0);

    await signIn(page, { email: 'boot_anna@example.test', password: 'boot-pass-1' });
    await page.locator('main.shell--main').waitFor();
    // The boot overlay leaves on its own only once the socket has logged in; its way-out
    // button is never needed.
    await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
    await expect.poll(() => logged_in_sockets(userId), { timeout: 10_000 }).toBe(1);
    expect(await page.getByTestId('welcome-screen').count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('quen_jwt'))).toBeTruthy();

    // A socket the service drops is opened and logged in again by the same channel.
    const dropAt = Date.now();
    await service.control('/__test/ws/close', { user_id: userId, code: 1011, reason: 'restart' });
    await expect.poll(() => logins_since(userId, dropAt), { timeout: 20_000 }).toBe(1);
    await expect.poll(() => logged_in_sockets(userId), { timeout: 10_000 }).toBe(1);
    expect(await page.getByTestId('welcome-screen').count()).toBe(0);
    await page.context().close();
  });

  it('checks the client version through the session core before anyone signs in', async () => {
    await service.control('/__test/config', { min_client_version: '99.0.0' });
    const page = await open_app();
    const blocked = page.getByTestId('version-blocked');
    await blocked.waitFor({ timeout: 15_000 });
    expect(await blocked.textContent()).toContain('Минимальная версия: 99.0.0');
    expect(await page.getByTestId('welcome-screen').count()).toBe(0);
    await page.context().close();
  });
});
