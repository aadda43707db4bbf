// The real-time channel in Chromium against the local service: one socket per profile, the
// relay between tabs, hand-over, reconnects that log in before anything else leaves, and bad
// frames that change nothing.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';
import { startRealtimePage, type TestPage } from './testPage';

const browser = useBrowser();
let service: LocalService;
let site: TestPage;
let user: { user_id: string; token: string };

type ReceivedLog = { frames: Array<{ type: string; received_at: number; payload: Record<string, unknown> }>; dropped: number };

beforeAll(async () => {
  [service, site] = await Promise.all([startLocalService({ testMode: true }), startRealtimePage()]);
  const seeded = await service.control<{ users: Array<{ user_id: string; token: string }> }>('/__test/seed', {
    users: [{ username: 'rt_alice', email: 'rt_alice@example.test' }],
  });
  user = seeded.users[0];
});
afterAll(async () => {
  await Promise.all([service?.stop(), site?.stop()]);
});

async function openTab(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  const query = new URLSearchParams({ service: service.origin, user: user.user_id, token: user.token });
  await page.goto(`${site.origin}/index.html?${query}`);
  await page.waitForFunction(() => window.rtReady === true);
  return page;
}

const state = (page: Page) => page.evaluate(() => window.rt.state());

async function waitForState(page: Page, wanted: Partial<Awaited<ReturnType<typeof state>>>): Promise<void> {
  await page.waitForFunction(
    (w) => Object.entries(w).every(([k, v]) => (window.rt.state() as Record<string, unknown>)[k] === v),
    wanted,
    { timeout: 20_000 },
  );
}

/** How many logged-in sockets the service holds for the user (an empty injection counts them). */
async function socketCount(): Promise<number> {
  const answer = await service.control<{ sockets: number }>('/__test/ws/inject', { user_id: user.user_id, raw: '{}' });
  return answer.sockets;
}

async function received(since = 0): Promise<ReceivedLog> {
  return service.control<ReceivedLog>(`/__test/ws/received?user_id=${user.user_id}&since=${since}`, undefined, 'GET');
}

describe('real-time channel across tabs', () => {
  it('one tab owns the socket, the other relays through it, and closing the owner hands over', async () => {
    const context = await browser.context();
    const first = await openTab(context);
    await waitForState(first, { isWsLeader: true, conn: 'open', authenticated: true, socketLoggedIn: true });
    const second = await openTab(context);
    await waitForState(second, { isWsLeader: false, conn: 'open', authenticated: true, socketLoggedIn: true });
    expect(await socketCount()).toBe(1);

    // A follower's frame goes out on the leader's socket, and the answer comes back relayed.
    const since = Date.now();
    expect(await second.evaluate(() => window.rt.channel.sendRealtimeCommand('contacts.list', {}))).toBe(true);
    await second.waitForFunction(() => window.rt.routed.some((f) => f.type === 'contacts.list'));
    expect((await received(since)).frames.map((f) => f.type)).toContain('contacts.list');
    // The login frames stay with the owner.
    expect(await second.evaluate(() => window.rt.routed.filter((f) => f.type.startsWith('auth.')).length)).toBe(0);

    await first.close();
    await waitForState(second, { isWsLeader: true, conn: 'open', socketLoggedIn: true });
    await expect.poll(socketCount, { timeout: 10_000 }).toBe(1);
    await context.close();
  });

  it('a dropped socket reconnects with back-off and logs in before anything else is sent', async () => {
    const context = await browser.context();
    const page = await openTab(context);
    await waitForState(page, { conn: 'open', socketLoggedIn: true });
    await page.evaluate(() => window.rt.startChatter('contacts.list', 50));

    const dropAt = Date.now();
    await service.control('/__test/ws/close', { user_id: user.user_id, code: 1011, reason: 'restart' });
    await page.waitForFunction(() => window.rt.state().conn !== 'open');
    await waitForState(page, { conn: 'open', socketLoggedIn: true });
    await page.waitForFunction((t) => window.rt.sends.some((s) => s.at > t && s.ok), Date.now());
    await page.evaluate(() => window.rt.stopChatter());

    const sends = await page.evaluate(() => window.rt.sends);
    expect(sends.some((s) => s.at > dropAt && !s.ok)).toBe(true);

    const after = (await received(dropAt)).frames.map((f) => f.type);
    const login = after.indexOf('auth.response');
    expect(login).toBeGreaterThanOrEqual(0);
    expect(after.slice(0, login).every((type) => type === 'sys.ping')).toBe(true);
    expect(after.slice(login)).toContain('contacts.list');
    await context.close();
  });

  it('drops a bad frame and keeps the connection', async () => {
    const context = await browser.context();
    const page = await openTab(context);
    await waitForState(page, { conn: 'open', socketLoggedIn: true });
    const before = await page.evaluate(() => window.rt.routed.length);

    await service.control('/__test/ws/inject', { user_id: user.user_id, raw: 'not json at all' });
    await service.control('/__test/ws/inject', {
      user_id: user.user_id,
      raw: JSON.stringify({ v: 2, type: 'board.relay', id: crypto.randomUUID(), ts: 1, payload: {} }),
    });
    await service.control('/__test/ws/inject', {
      user_id: user.user_id,
      frame: { type: 'board.relay', payload: { board_id: 'b1', event: 'card.moved' } },
    });
    await page.waitForFunction((n) => window.rt.routed.length > n, before);
    const routed = await page.evaluate((n) => window.rt.routed.slice(n).map((f) => [f.type, f.payload]), before);
    expect(routed).toEqual([['board.relay', { board_id: 'b1', event: 'card.moved' }]]);
    expect((await state(page)).conn).toBe('open');
    await context.close();
  });
});
