// The unread count, the new-message notification and the title bar of the signed-in app inside the
// real host, seen from a stand-in desktop on the host's private session bus: a message from a contact
// raises the tray tooltip and the launcher count and shows one notification; reading the chat clears
// the count; the page's window buttons reach the window; a notification's click brings the hidden
// window back on the conversation it was about: a direct chat, another contact's, or a topic.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { send_direct_message } from '../support/bareSocket';
import { write_in_topics } from '../support/topicWriter';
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
let cleo: Seeded;
let workspaceId = '';
let topicId = '';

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
      { username: 'unread_cleo', email: 'unread.cleo@example.com', password: 'cleo-pass-1', verified: true },
    ],
    contacts: [
      ['unread_anna', 'unread_boris'],
      ['unread_anna', 'unread_cleo'],
    ],
  });
  [anna, boris, cleo] = seeded.users;
  const call = async (path: string, body?: unknown) =>
    (await (
      await fetch(`${service.origin}${path}`, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { Authorization: `Bearer ${anna.token}`, 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      })
    ).json()) as Record<string, unknown>;
  workspaceId = ((await call('/api/workspaces', { name: 'Команда' })).workspace as { id: string }).id;
  await call(`/api/workspaces/${workspaceId}/members`, { username: boris.username });
  topicId = ((await call(`/api/workspaces/${workspaceId}/topics`)).topics as Array<{ id: string }>)[0].id;
  host = await launchHost({
    // Qt picks the D-Bus tray only when a watcher is on the bus at its start.
    beforeLaunch: async ({ busAddress, display }) => {
      desktop = await startFakeDesktop(busAddress);
      await desktop.watchRoot(display);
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
  mainWindowId = (await host.window()).id;
}, 180_000);

let mainWindowId: string;

async function isMapped(): Promise<boolean> {
  return (await host.windows()).some((w) => w.id === mainWindowId);
}

/** Clicks the title bar's button with that label; false when there is none. */
function clickWindowButton(label: string): Promise<boolean> {
  return host.page.evaluate((name: string) => {
    const button = document.querySelector<HTMLButtonElement>(`.desktop-window-controls button[aria-label="${name}"]`);
    button?.click();
    return button !== null;
  }, label);
}

const hasWindowButton = (label: string) =>
  host.page.waitFor((name: string) => document.querySelector(`.desktop-window-controls button[aria-label="${name}"]`) !== null, {
    args: [label],
    timeoutMs: 10_000,
  });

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

  it('the title bar maximises and restores, minimises, and hides the window to the tray', async () => {
    expect(await clickWindowButton('Развернуть')).toBe(true);
    await hasWindowButton('Восстановить');
    expect(await clickWindowButton('Восстановить')).toBe(true);
    await hasWindowButton('Развернуть');

    expect(await clickWindowButton('Свернуть')).toBe(true);
    // WM_CHANGE_STATE with IconicState (3): what a window manager iconifies on.
    const iconify = await desktop.waitForClientMessage((m) => m.type === 'WM_CHANGE_STATE' && m.window === mainWindowId);
    expect(iconify.data[0]).toBe(3);

    expect(await clickWindowButton('Закрыть')).toBe(true);
    await waitUntil('the window is hidden', async () => !(await isMapped()));
    await host.page.waitFor(() => document.visibilityState === 'hidden');
    expect(host.exitCode()).toBeNull();
  });

  it('a message while the window is hidden notifies, and the click brings the window back on that chat', async () => {
    expect(await isMapped()).toBe(false);
    const shownBefore = desktop.notifications.length;
    await send_direct_message(service.origin, boris, anna, 'пока окно скрыто');
    const note = await desktop.waitForNotification((n) => n.summary === '@unread_boris' && desktop.notifications.indexOf(n) >= shownBefore);
    expect(note.body).toBe('Новое сообщение');

    await desktop.clickNotification(note.id);
    await waitUntil('the window is shown', isMapped);
    await host.page.waitFor(() => document.visibilityState === 'visible');
    await host.page.waitFor(
      (id: string) =>
        document.querySelector(`.contact-row--selected[data-user-id="${id}"]`) !== null && document.body.innerText.includes('пока окно скрыто'),
      { args: [boris.user_id], timeoutMs: 15_000 },
    );
    expect(desktop.notifications.length).toBe(shownBefore + 1);
  });

  it('a click on the notification of another chat or of a topic opens that conversation', async () => {
    // Boris's chat is on screen; the window goes to the tray.
    expect(await clickWindowButton('Закрыть')).toBe(true);
    await waitUntil('the window is hidden', async () => !(await isMapped()));
    const shownBefore = desktop.notifications.length;
    const newer = (n: (typeof desktop.notifications)[number]) => desktop.notifications.indexOf(n) >= shownBefore;

    await send_direct_message(service.origin, cleo, anna, 'это Клео');
    const fromCleo = await desktop.waitForNotification((n) => n.summary === '@unread_cleo' && newer(n));
    await desktop.clickNotification(fromCleo.id);
    await waitUntil('the window is shown', isMapped);
    await host.page.waitFor(
      (id: string) => document.querySelector(`.contact-row--selected[data-user-id="${id}"]`) !== null && document.body.innerText.includes('это Клео'),
      { args: [cleo.user_id], timeoutMs: 15_000 },
    );

    expect(await clickWindowButton('Закрыть')).toBe(true);
    await waitUntil('the window is hidden', async () => !(await isMapped()));
    await write_in_topics(service.origin, boris, workspaceId, [{ topicId, text: 'в канале новости' }]);
    const fromTopic = await desktop.waitForNotification((n) => n.body === 'Новое сообщение в канале' && newer(n));
    expect(fromTopic.summary).toBe('@unread_boris');
    await desktop.clickNotification(fromTopic.id);
    await waitUntil('the window is shown', isMapped);
    await host.page.waitFor(() => document.querySelector('.chat-head__title')?.textContent?.includes('#general') === true && document.body.innerText.includes('в канале новости'), {
      timeoutMs: 15_000,
    });
  });
});
