// A topic open in the built app while another member writes in it, in Debian's Chromium against
// the local service: what arrives on screen is marked read on the service, while another topic
// keeps its count; "@" offers the topic's members and puts the chosen name into the text; a
// message that names the user marks the name, and one that names another member offers their
// profile.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { write_in_topics } from '../support/topicWriter';
import { openSignedIn, startAppService } from '../support/webApp';

const chromium = useBrowser();
let service: LocalService;
type Seeded = { username: string; user_id: string; token: string };
let owner: Seeded;
let member: Seeded;
let workspaceId = '';
let general = '';
let plans = '';

async function call(who: Seeded, method: string, path: string, body?: unknown): Promise<Record<string, unknown>> {
  const answer = await fetch(`${service.origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${who.token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(answer.status).toBe(200);
  return (await answer.json()) as Record<string, unknown>;
}

/** The member's unread count of a topic, as the service keeps it. */
async function unread_of(topicId: string): Promise<number> {
  const page = (await call(member, 'GET', `/api/workspaces/${workspaceId}/topics`)) as { topics: Array<{ id: string; unread_count: number }> };
  return page.topics.find((topic) => topic.id === topicId)!.unread_count;
}

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  const seeded = await service.control<{ users: Seeded[] }>('/__test/seed', {
    users: ['live_owner', 'live_member'].map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true })),
  });
  [owner, member] = seeded.users;
  workspaceId = ((await call(owner, 'POST', '/api/workspaces', { name: 'Команда' })).workspace as { id: string }).id;
  await call(owner, 'POST', `/api/workspaces/${workspaceId}/members`, { username: member.username });
  general = ((await call(owner, 'GET', `/api/workspaces/${workspaceId}/topics`)).topics as Array<{ id: string }>)[0].id;
  plans = ((await call(owner, 'POST', `/api/workspaces/${workspaceId}/topics`, { name: 'планы' })).topic as { id: string }).id;
  await write_in_topics(service.origin, owner, workspaceId, [
    { topicId: general, text: 'с чего начнём' },
    { topicId: plans, text: 'план на март' },
  ]);
}, 120_000);
afterAll(async () => {
  await service?.stop();
});

async function open_general(): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, { email: 'live_member@example.test', password: 'live_member-pass-1' }, { viewport: { width: 1200, height: 800 } });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  await page.locator(`.ws-row[data-workspace-id="${workspaceId}"]`).click();
  await page.locator('.topic-row', { hasText: 'general' }).click();
  await page.locator('.message-list__row', { hasText: 'с чего начнём' }).waitFor();
  return page;
}

describe('a topic open in the app', () => {
  it('marks what arrives on screen read on the service, and leaves the other topics unread', async () => {
    const page = await open_general();
    await expect.poll(() => unread_of(general)).toBe(0);
    const plansBefore = await unread_of(plans);

    await write_in_topics(service.origin, owner, workspaceId, [
      { topicId: plans, text: 'в другой теме' },
      { topicId: general, text: 'новое, пока тема открыта' },
    ]);
    await page.locator('.message-list__row', { hasText: 'новое, пока тема открыта' }).waitFor();
    await expect.poll(() => unread_of(general), { timeout: 10_000 }).toBe(0);
    expect(await unread_of(plans)).toBe(plansBefore + 1);
    await page.context().close();
  });

  it('offers the members after "@", and marks the names in the messages', async () => {
    const page = await open_general();
    const input = page.locator('.chat-shell__composer-input');
    await input.click();
    await page.keyboard.type('спросим @live_o');
    const hints = page.locator('.composer-slash-hints--mentions');
    await hints.locator('.composer-slash-hints__btn', { hasText: '@live_owner' }).click();
    expect(await input.textContent()).toBe('спросим @live_owner ');
    await page.keyboard.type('<b>завтра</b>');
    await page.keyboard.press('Enter');
    const sent = page.locator('.message-list__row', { hasText: 'спросим' });
    await sent.locator('button.bubble__mention', { hasText: '@live_owner' }).waitFor();
    expect(await sent.locator('b').count()).toBe(0);

    await write_in_topics(service.origin, owner, workspaceId, [{ topicId: general, text: 'готово, @LIVE_member, посмотри' }]);
    const received = page.locator('.message-list__row', { hasText: 'готово' });
    expect(await received.locator('.bubble__mention--self').textContent({ timeout: 10_000 })).toBe('@LIVE_member');
    await page.context().close();
  });
});
