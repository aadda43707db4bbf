// The unread count and the new-message notification of the signed-in app inside the real host, seen
// from a stand-in desktop on the host's private session bus: a message from a contact raises the
// tray tooltip and the launcher count and shows one notification; reading the chat clears the count.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { send_direct_message } from '../support/bareSocket';
import { startFakeDesktop, type FakeDesktop } from '../support/dbusDesktop';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import { startLocalService, type LocalService } from '../support/localService';
import { click_button, fill } from '../support/pageInput';

const BRAND = 'Тарн//Зев';
const settings = loadBuildSettings();
const hasHost = existsSync(host_binary());

type Seeded = { username: string; user_id: string; token: string };

let service: LocalService;
let host: HostHandle;
let desktop: FakeDesktop;
let anna: Seeded;
let boris: Seeded;

async function waitUntil(what: string, condition: () => Promise<boolean>, timeoutMs = 15_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

beforeAll(async () => {
  if (!hasHost) return;
  service = await startLocalService({ testMode: true, port: Number(new URL(settings.api_origin).port) });
  await service.control('/__test/reset');
  const seeded = await service.control<{ users: Seeded[] }>('/__test/seed', {
    users: [
      { username: 'unread_anna', email: 'unread.anna@example.com', password: 'anna-pass-1', verified: true },
      { username: 'unread_boris', email: 'unread.boris@example.com', password: 'boris-pass-1', verified: true },
    ],
    contacts: [['unread_anna', 'unread_boris']],
  });
  [anna, boris] = seeded.users;
  host = await launchHost({
    // Qt picks the D-Bus tray only when a watcher is on the bus at its start.
    beforeLaunch: async ({ busAddress }) => {
      desktop = await startFakeDesktop(busAddress);
    },
  });
  await desktop.waitForTrayItems(1);

  const page = host.page;
  await page.waitFor(() => document.querySelector('[data-testid="welcome-screen"]') !== null, { timeoutMs: 30_000 });
  expect(await page.evaluate(click_button, 'Вход')).toBe(true);
  await page.waitFor(() => document.querySelector('input[name="email"]') !== null);
  expect(await page.evaluate(fill, 'email', 'unread.anna@example.com')).toBe(true);
  expect(await page.evaluate(fill, 'password', 'anna-pass-1')).toBe(true);
  expect(await page.evaluate(click_button, 'Войти')).toBe(true);
  await page.waitFor(() => document.querySelector('.topbar__conn')?.textContent?.includes('онлайн // авторизован') === true, {
    timeoutMs: 30_000,
  });
  await page.waitFor((id: string) => document.querySelector(`.contact-row[data-user-id="${id}"]`) !== null, { args: [boris.user_id], timeoutMs: 15_000 });
}, 180_000);

afterAll(async () => {
  await host?.stop();
  await desktop?.stop();
  await service?.stop();
});

describe.skipIf(!hasHost)('unread messages inside the desktop host', () => {
  it('reports the desktop platform once the socket is signed in', async () => {
    await expect
      .poll(async () => (await service.control<{ entries: Array<{ user_id: string; platform: string }> }>('/__test/log?kind=platform', undefined, 'GET')).entries, {
        timeout: 15_000,
      })
      .toEqual([expect.objectContaining({ user_id: anna.user_id, platform: 'desktop' })]);
  });

  it('a message from a contact raises the tray and launcher count and shows one notification; reading the chat clears the count', async () => {
    const appUri = `application://${settings.app_identifier}.desktop`;
    expect(desktop.notifications).toEqual([]);

    await send_direct_message(service.origin, boris, anna, 'привет из другого окна');
    const note = await desktop.waitForNotification((n) => n.summary === '@unread_boris');
    expect(note).toMatchObject({ body: 'Новое сообщение', actions: ['default', ''], hints: { 'desktop-entry': settings.app_identifier } });
    expect(await desktop.waitForLauncher((u) => u.count === 1)).toEqual({ app_uri: appUri, count: 1, count_visible: true, count_type: 'Int64' });
    await waitUntil('the tray tooltip counts the message', async () => (await desktop.trayTooltip()).title === `${BRAND} — 1 непрочитанных`);

    // Opening the chat reads the message.
    await host.page.evaluate((id: string) => document.querySelector<HTMLElement>(`.contact-row[data-user-id="${id}"]`)?.click(), boris.user_id);
    await desktop.waitForLauncher((u) => u.count === 0 && !u.count_visible);
    await waitUntil('the tray tooltip has no count', async () => (await desktop.trayTooltip()).title === BRAND);
    expect(desktop.notifications.filter((n) => n.summary === '@unread_boris')).toHaveLength(1);
  });
});
