// The workspace search in Debian's Chromium against the local service, in the built app: a member
// finds a word written in another topic and the hit opens that topic at the message; a query of
// markup and "%" finds only the message holding them, shown as text; someone outside the
// workspace asking the service directly is refused. Screens of the panel, wide and narrow, in both
// themes.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { write_in_topics } from '../support/topicWriter';
import { openSignedIn, startAppService } from '../support/webApp';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-chat-screens');
const HOSTILE = '<img src=x onerror="window.__pwned=1"> скидка 50% _всем_';

const chromium = useBrowser();
let service: LocalService;
type Seeded = { username: string; user_id: string; token: string };
let people: Record<'owner' | 'member' | 'outsider', Seeded>;
let workspaceId: string;
let archiveId: string;
const ARCHIVE_SIZE = 130;

async function call(who: Seeded, method: string, path: string, body?: unknown): Promise<{ status: number; json: Record<string, unknown> }> {
  const answer = await fetch(`${service.origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${who.token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: answer.status, json: (await answer.json().catch(() => ({}))) as Record<string, unknown> };
}

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  const seeded = await service.control<{ users: Seeded[] }>('/__test/seed', {
    users: ['wss_owner', 'wss_member', 'wss_outsider'].map((username) => ({
      username,
      email: `${username}@example.test`,
      password: `${username}-pass-1`,
      verified: true,
    })),
  });
  const [owner, member, outsider] = seeded.users;
  people = { owner, member, outsider };
  workspaceId = ((await call(owner, 'POST', '/api/workspaces', { name: 'Команда' })).json.workspace as { id: string }).id;
  expect((await call(owner, 'POST', `/api/workspaces/${workspaceId}/members`, { username: member.username })).status).toBe(200);
  const general = ((await call(owner, 'GET', `/api/workspaces/${workspaceId}/topics`)).json.topics as Array<{ id: string }>)[0].id;
  const plans = ((await call(owner, 'POST', `/api/workspaces/${workspaceId}/topics`, { name: 'планы' })).json.topic as { id: string }).id;
  archiveId = ((await call(owner, 'POST', `/api/workspaces/${workspaceId}/topics`, { name: 'архив' })).json.topic as { id: string }).id;
  // Three pages of history: the first message lies two pages behind the one a topic opens with.
  const archive = Array.from({ length: ARCHIVE_SIZE }, (_, i) => ({ topicId: archiveId, text: i === 0 ? 'самое первое решение' : `запись ${i}` }));
  await write_in_topics(service.origin, owner, workspaceId, [
    ...archive,
    { topicId: plans, text: 'Бюджет на март утверждён' },
    { topicId: general, text: 'скидка 50 рублей' },
    { topicId: general, text: HOSTILE },
    { topicId: general, text: 'обычное сообщение' },
  ]);
}, 120_000);
afterAll(async () => {
  await service?.stop();
});

async function open_topic(layout: 'wide' | 'narrow', theme: string | null, topicName: string): Promise<Page> {
  const viewport = layout === 'wide' ? { width: 1200, height: 800 } : { width: 400, height: 800 };
  const page = await openSignedIn(chromium, service.origin, { email: 'wss_member@example.test', password: 'wss_member-pass-1' }, { viewport, theme });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  if (layout === 'narrow') await page.getByRole('button', { name: 'Пространства' }).click();
  await page.locator(`.ws-row[data-workspace-id="${workspaceId}"]`).click();
  await page.locator('.topic-row', { hasText: topicName }).click();
  await page.locator('.chat-head__title', { hasText: `#${topicName}` }).waitFor();
  await page.locator('.message-list__row').first().waitFor();
  return page;
}

async function open_search(page: Page, layout: 'wide' | 'narrow'): Promise<void> {
  if (layout === 'wide') {
    await page.getByRole('button', { name: 'Поиск по пространству' }).click();
  } else {
    await page.getByRole('button', { name: 'Меню' }).click();
    await page.getByRole('menuitem', { name: 'Поиск по пространству' }).click();
  }
  await page.locator('.search-panel--overlay .search-panel__input').waitFor();
}

const panel = (page: Page) => page.locator('.search-panel--overlay');

describe('the workspace search', () => {
  it('finds a word in another topic and opens it there; markup and "%" are searched and shown as text', { timeout: 120_000 }, async () => {
    const page = await open_topic('wide', null, 'general');
    await open_search(page, 'wide');
    await panel(page).locator('.search-panel__input').fill('бюджет');
    await panel(page).getByText('В этой теме ничего не найдено. Похожие результаты в других темах:').waitFor();
    const hit = panel(page).locator('.search-panel__result');
    expect(await hit.count()).toBe(1);
    expect(await hit.locator('.search-panel__result-title').textContent()).toBe('#планы');
    expect(await hit.locator('.search-panel__tag').textContent()).toBe('Другая тема');
    expect(await hit.locator('mark').textContent()).toBe('Бюджет');
    await hit.click();
    await page.locator('.chat-head__title', { hasText: '#планы' }).waitFor();
    await page.locator('.message-list__row', { hasText: 'Бюджет на март утверждён' }).locator('.bubble--flash').waitFor();
    expect(await panel(page).count()).toBe(0);

    // Back in general: "50%" is no pattern, so the 50-rouble message stays out; the markup is text.
    await page.locator('.topic-row', { hasText: 'general' }).click();
    await page.locator('.chat-head__title', { hasText: '#general' }).waitFor();
    await open_search(page, 'wide');
    await panel(page).locator('.search-panel__input').fill('<img src=x onerror="window.__pwned=1"> скидка 50%');
    await panel(page).getByText('Совпадения в текущей теме:').waitFor();
    const hostile = panel(page).locator('.search-panel__result');
    expect(await hostile.count()).toBe(1);
    expect(await hostile.locator('.search-panel__preview').textContent()).toBe(HOSTILE);
    expect(await hostile.locator('.search-panel__tag').textContent()).toBe('Текущая тема');
    await panel(page).locator('.search-panel__input').fill('50%');
    await panel(page).locator('.search-panel__result mark', { hasText: '50%' }).waitFor();
    expect(await panel(page).locator('.search-panel__result').count()).toBe(1);
    await panel(page).locator('.search-panel__input').fill('_всем_');
    await panel(page).locator('.search-panel__result mark', { hasText: '_всем_' }).waitFor();
    expect(await panel(page).locator('img').count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned ?? null)).toBeNull();
    await page.screenshot({ path: join(shotDir, 'workspace-search-wide-basalt.png') });
    await page.context().close();
  });

  it('pages a topic back to a hit three pages behind, and stops paging when a page fails', { timeout: 120_000 }, async () => {
    const page = await open_topic('wide', null, 'general');
    const warnings: string[] = [];
    page.on('console', (message) => message.type() === 'warning' && warnings.push(message.text()));
    const pageRequests = () => {
      let count = 0;
      page.on('request', (request) => {
        if (request.url().includes(`/topics/${archiveId}/messages`) && request.url().includes('before=')) count += 1;
      });
      return () => count;
    };
    const pagesAsked = pageRequests();
    await open_search(page, 'wide');
    await panel(page).locator('.search-panel__input').fill('самое первое');
    await panel(page).locator('.search-panel__result', { hasText: '#архив' }).click();
    await page.locator('.chat-head__title', { hasText: '#архив' }).waitFor();
    await page.locator('.message-list__row', { hasText: 'самое первое решение' }).locator('.bubble--flash').waitFor({ timeout: 20_000 });
    expect(await page.locator('.message-list__row').count()).toBe(ARCHIVE_SIZE);
    // Two pages of 50 before the first one, each followed by its one-message probe while full.
    expect(pagesAsked()).toBeLessThanOrEqual(4);
    expect(warnings.filter((text) => text.includes('workspace search jump failed'))).toEqual([]);

    // The history of another long topic fails to page: the jump gives up once instead of asking on.
    const fresh = await open_topic('wide', null, 'general');
    const freshWarnings: string[] = [];
    fresh.on('console', (message) => message.type() === 'warning' && freshWarnings.push(message.text()));
    await fresh.locator('.topic-row', { hasText: 'архив' }).click();
    await fresh.locator('.message-list__row', { hasText: `запись ${ARCHIVE_SIZE - 1}` }).waitFor();
    await service.control('/__test/faults', { method: 'GET', path_prefix: `/api/workspaces/${workspaceId}/topics/${archiveId}/messages`, status: 503 });
    await open_search(fresh, 'wide');
    await panel(fresh).locator('.search-panel__input').fill('самое первое');
    await panel(fresh).locator('.search-panel__result', { hasText: 'самое первое' }).click();
    await expect.poll(() => freshWarnings.some((text) => text.startsWith('[quen] workspace search jump failed:')), { timeout: 20_000 }).toBe(true);
    expect(freshWarnings.filter((text) => text.startsWith('[quen] workspace search jump failed:'))).toHaveLength(1);
    await service.control('/__test/faults', {}, 'DELETE');
    await Promise.all([page.context().close(), fresh.context().close()]);
  });

  it('refuses someone outside the workspace who asks the service directly', async () => {
    const refused = await call(people.outsider, 'GET', `/api/workspaces/${workspaceId}/messages/search?q=${encodeURIComponent('бюджет')}`);
    expect(refused.status).toBe(403);
    expect(refused.json.messages).toBeUndefined();
  });

  // The narrow layout reaches the search through the topic's menu; the other two screens only
  // when screenshots are wanted.
  const layouts = [['narrow', 'vessa'], ...(process.env.ZEV_E2E_SHOTS ? [['wide', 'vessa'], ['narrow', null]] : [])] as Array<['wide' | 'narrow', string | null]>;
  it.each(layouts)('looks right %s in %s', { timeout: 90_000 }, async (layout, theme) => {
    const page = await open_topic(layout, theme, 'general');
    await open_search(page, layout);
    await panel(page).locator('.search-panel__input').fill('бюджет');
    await panel(page).locator('.search-panel__result').first().waitFor();
    expect(await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1)).toBe(false);
    await page.screenshot({ path: join(shotDir, `workspace-search-${layout}-${theme ?? 'basalt'}.png`) });
    await page.context().close();
  });
});
