// Two people in Debian's Chromium against the local service: a contact request sent from the
// sidebar, accepted by the other side, the contact shown both ways, presence changing live, an
// unread count for a message that arrives while another chat is open, and frames that are wrong
// or name strangers dropped on a socket that stays up.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { send_direct_message } from '../support/bareSocket';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';

const SHOTS = process.env.ZEV_E2E_SHOTS;

const chromium = useBrowser();
let service: LocalService;

beforeAll(async () => {
  service = await startAppService({ testMode: true });
});
afterAll(async () => {
  await service?.stop();
});

type Seeded = { username: string; user_id: string; token: string };

async function signed_in(email: string, password: string): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, { email, password }, { viewport: { width: 1200, height: 800 } });
  await page.locator('.topbar__conn', { hasText: 'онлайн // авторизован' }).waitFor({ timeout: 20_000 });
  return page;
}

const row = (page: Page, userId: string) => page.locator(`.contact-row[data-user-id="${userId}"]`);

describe('contacts between two people', () => {
  let anna: Seeded;
  let boris: Seeded;
  let annaPage: Page;
  let borisPage: Page;

  const badge = () => row(annaPage, boris.user_id).locator('.contact-row__badge').textContent().catch(() => null);

  it('asks, accepts, shows both ways, follows presence and counts unread messages', async () => {
    await service.control('/__test/reset');
    const seeded = await service.control<{ users: Seeded[] }>('/__test/seed', {
      users: [
        { username: 'anna', email: 'anna@example.com', password: 'anna-pass-1', verified: true },
        { username: 'boris', email: 'boris@example.com', password: 'boris-pass-1', verified: true },
      ],
    });
    [anna, boris] = seeded.users;
    annaPage = await signed_in('anna@example.com', 'anna-pass-1');
    borisPage = await signed_in('boris@example.com', 'boris-pass-1');

    await annaPage.getByRole('button', { name: 'Действия' }).click();
    await annaPage.getByRole('menu', { name: 'Меню чатов' }).getByRole('menuitem', { name: 'Добавить друга' }).click();
    await annaPage.locator('#sidebar-section-dm .sidebar-section__input').fill('Boris');
    await annaPage.getByRole('button', { name: 'OK' }).click();

    const request = borisPage.locator('.chats-section__request', { hasText: 'anna' });
    await request.waitFor({ timeout: 15_000 });
    if (SHOTS) await borisPage.screenshot({ path: `${SHOTS}/contacts-request.png` });
    await request.locator('.chats-section__accept').click();

    await row(borisPage, anna.user_id).waitFor({ timeout: 15_000 });
    await row(annaPage, boris.user_id).waitFor({ timeout: 15_000 });
    expect(await borisPage.locator('.chats-section__request').count()).toBe(0);
    // Both are online, and each sees the other so.
    await row(annaPage, boris.user_id).locator('.contact-row__avatar--online').waitFor({ timeout: 15_000 });
    await row(borisPage, anna.user_id).locator('.contact-row__avatar--online').waitFor({ timeout: 15_000 });

    await send_direct_message(service.origin, boris, anna, 'привет');
    await expect.poll(badge, { timeout: 15_000 }).toBe('1');
    if (SHOTS) await annaPage.screenshot({ path: `${SHOTS}/contacts-unread.png` });
  });

  it('drops wrong frames, strangers\' messages and receipts for unknown messages, and keeps the socket', async () => {
    const stranger = crypto.randomUUID();
    const bad: Array<{ type: string; payload: Record<string, unknown> }> = [
      { type: 'msg.relay', payload: { id: crypto.randomUUID(), from_id: 42, body: 'wrong type' } },
      { type: 'msg.relay', payload: { from_id: boris.user_id, body: 'no id' } },
      { type: 'msg.relay', payload: { id: crypto.randomUUID(), from_id: stranger, body: 'from a stranger' } },
      { type: 'msg.read', payload: { message_id: crypto.randomUUID() } },
      { type: 'msg.delivered', payload: { message_id: { nested: true } } },
      { type: 'presence.update', payload: { user_id: boris.user_id, status: 42 } },
      { type: 'presence.update', payload: { user_id: boris.user_id } },
      { type: 'contacts.accepted', payload: { contact: 'not an object' } },
    ];
    for (const frame of bad) await service.control('/__test/ws/inject', { user_id: anna.user_id, frame });

    // A real message sent after them on the same socket: its count shows the socket still carries
    // frames, and the wrong ones, routed before it, had their turn.
    await send_direct_message(service.origin, boris, anna, 'после мусора');
    await expect.poll(badge, { timeout: 15_000 }).toBe('2');
    await expect.poll(() => annaPage.locator('.topbar__conn').textContent()).toContain('онлайн // авторизован');
    expect(await annaPage.locator('.contact-row').count()).toBe(1);
    await row(annaPage, boris.user_id).locator('.contact-row__avatar--online').waitFor({ timeout: 1_000 });
    expect(await annaPage.locator('body').innerText()).not.toMatch(/wrong type|no id|from a stranger/);
  });

  it('shows the contact offline once they leave', async () => {
    await borisPage.context().close();
    await row(annaPage, boris.user_id).locator('.contact-row__avatar--online').waitFor({ state: 'detached', timeout: 15_000 });
    await annaPage.context().close();
  });
});
