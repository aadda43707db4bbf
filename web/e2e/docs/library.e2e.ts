// A documentation vault as its owner meets it in the whole app (web/dist from the local service,
// Debian's Chromium): pages are made from the tree, typed into and saved by themselves (also
// when the user leaves the page at once), moved by dragging, found by search, published and read
// at their public address without an account until the link is revoked. Hostile content from
// the service (markup in titles, script links, a deep document) stays text.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';
import { HOSTILE_HREFS, docs_api, hostile_document, live_hrefs, type Seeded } from './docsFixtures';

const chromium = useBrowser();
let service: LocalService;
let seeded: Seeded;
const OWNER = { email: 'docs_dana@example.test', password: 'docs-pass-1' };

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  const users = await service.control<Pick<Seeded, 'users'>>('/__test/seed', {
    users: [{ username: 'docs_dana', email: OWNER.email, password: OWNER.password }],
  });
  const vault = await fetch(`${service.origin}/api/vaults`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${users.users[0].token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Справочник', vault_type: 'documentation' }),
  });
  seeded = { users: users.users, vaults: [(await vault.json()) as { id: string }] };
});
afterAll(async () => {
  await service?.stop();
});

async function open_library(page: Page): Promise<void> {
  await page.locator('main.shell--main').waitFor();
  await page.locator(`.vault-row[data-vault-id="${seeded.vaults[0].id}"] .vault-row__main`).click();
  await page.locator('.documentation-view').waitFor();
}

const tree_row = (page: Page, title: string) => page.locator('.doc-tree-column .doc-page-tree-node__title', { hasText: title });

async function new_page(page: Page, title: string, body: string): Promise<void> {
  await page.getByRole('button', { name: 'Новая страница', exact: true }).click();
  const titleField = page.getByRole('textbox', { name: 'Название страницы' });
  await titleField.waitFor();
  await expect.poll(() => titleField.evaluate((node) => node === document.activeElement)).toBe(true);
  await page.keyboard.type(title);
  await page.keyboard.press('Enter');
  await page.keyboard.type(body);
}

describe('a documentation vault in the app', () => {
  it('makes pages that save themselves, keeps text typed just before leaving, and moves them by dragging', async () => {
    const api = docs_api(service.origin, seeded.users[0].token, { kind: 'vault', vaultId: seeded.vaults[0].id });
    const page = await openSignedIn(chromium, service.origin, OWNER, { viewport: { width: 1280, height: 820 } });
    await open_library(page);
    await page.getByText('Пока нет недавних правок').waitFor();

    await new_page(page, 'План <img src=x onerror=alert(1)>', 'Первая строка плана');
    await page.locator('.documentation-view__status', { hasText: 'Сохранено' }).waitFor();
    await tree_row(page, 'План <img').waitFor();
    expect(await page.locator('.doc-page-tree img').count()).toBe(0);

    // Typed and left at once, before the 400 ms pause: the page change sends it.
    await new_page(page, 'Отчёт', 'Итоги');
    await page.keyboard.type(' недели');
    await tree_row(page, 'План').click();
    await expect.poll(async () => JSON.stringify((await api.page_titled('Отчёт'))?.content_json ?? null)).toContain('Итоги недели');

    // Dragging "Отчёт" onto the middle of "План" makes it a child of it.
    const source = page.locator('.doc-page-tree-node', { hasText: 'Отчёт' }).locator('.doc-page-tree-node__row');
    const target = page.locator('.doc-page-tree-node', { hasText: 'План' }).locator('.doc-page-tree-node__row');
    const from = (await source.boundingBox())!;
    const to = (await target.boundingBox())!;
    await page.mouse.move(from.x + 40, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + 50, from.y + from.height / 2 + 4, { steps: 4 });
    await page.mouse.move(to.x + 60, to.y + to.height / 2, { steps: 8 });
    await page.locator('.doc-page-tree-node.is-drop-inside').waitFor();
    await page.mouse.up();
    const plan = await api.page_titled('План <img src=x onerror=alert(1)>');
    await expect.poll(async () => (await api.page_titled('Отчёт'))?.parent_id).toBe(plan?.id);
    await page.locator('.doc-page-tree-node[aria-expanded="true"]', { hasText: 'План' }).waitFor();

    // The library pane lists both edits, newest first.
    await page.reload();
    await open_library(page);
    await page.locator('.doc-recent__card').first().waitFor();
    expect(await page.locator('.doc-recent__title').allTextContents()).toEqual(['Отчёт', 'План <img src..']);
    await page.context().close();
  });

  it('finds pages by their text, showing the marks of hits and nothing else as markup', async () => {
    const api = docs_api(service.origin, seeded.users[0].token, { kind: 'vault', vaultId: seeded.vaults[0].id });
    const created = await api.create('Поиск <b>жирный</b>');
    await api.save(created.id, created.revision, 'Поиск <b>жирный</b>', [
      { type: 'paragraph', content: [{ type: 'text', text: 'текст про <b>маяк</b> и море', styles: {} }], children: [] },
    ]);
    const page = await openSignedIn(chromium, service.origin, OWNER, { viewport: { width: 1280, height: 820 } });
    await open_library(page);
    await page.getByRole('button', { name: 'Поиск', exact: true }).click();
    await page.getByRole('textbox', { name: 'Название или текст на странице' }).fill('маяк');
    await page.getByText('Найдено: 1').waitFor();
    const hit = page.locator('.doc-search-sheet__hit').first();
    expect(await hit.locator('.doc-fts-hit').allTextContents()).toEqual(['маяк']);
    expect(await hit.locator('b').count()).toBe(0);
    expect(await hit.locator('.doc-search-sheet__snippet').textContent()).toContain('<b>');
    await page.keyboard.press('Enter');
    await hit.click();
    await page.getByRole('textbox', { name: 'Название страницы' }).waitFor();
    expect(await page.getByRole('textbox', { name: 'Название страницы' }).inputValue()).toBe('Поиск <b>жирный</b>');

    // The query and the page are remembered on this device.
    await page.getByRole('button', { name: 'Поиск', exact: true }).click();
    await page.getByText('Недавние запросы').waitFor();
    await page.getByRole('button', { name: 'маяк', exact: true }).waitFor();
    await page.locator('.doc-search-sheet__page', { hasText: 'Поиск <b>жирный</b>' }).waitFor();
    await page.context().close();
  });

  it('tells of a save that lost a race and keeps what was typed', async () => {
    const api = docs_api(service.origin, seeded.users[0].token, { kind: 'vault', vaultId: seeded.vaults[0].id });
    const created = await api.create('Гонка');
    const page = await openSignedIn(chromium, service.origin, OWNER, { viewport: { width: 1280, height: 820 } });
    await open_library(page);
    await tree_row(page, 'Гонка').click();
    await page.locator('.bn-editor').click();
    // The app's save waits at the service while another writer saves the same revision first.
    await service.control('/__test/faults', { method: 'PATCH', path_prefix: `/api/docs/pages/${created.id}`, delay_ms: 1500, times: 1 });
    await page.keyboard.type('мой текст');
    await page.waitForTimeout(600);
    expect(await api.save(created.id, created.revision, 'Гонка', [{ type: 'paragraph', content: [{ type: 'text', text: 'чужой', styles: {} }], children: [] }])).toBe(200);
    await page.getByText('Страница была обновлена. Обновите для загрузки последней версии.').waitFor();
    expect(await page.locator('.bn-editor').textContent()).toContain('мой текст');
    // The other writer's revision came with its notice: the next edit saves over it.
    await page.keyboard.type('!');
    await expect.poll(async () => JSON.stringify((await api.page(created.id)).content_json)).toContain('мой текст!');
    await page.context().close();
  });

  it('shows hostile links as text in the editor and the public viewer, and a published page stops at revoke', async () => {
    const api = docs_api(service.origin, seeded.users[0].token, { kind: 'vault', vaultId: seeded.vaults[0].id });
    const created = await api.create('Ссылки');
    expect(await api.save(created.id, created.revision, 'Ссылки', hostile_document())).toBe(200);
    const page = await openSignedIn(chromium, service.origin, OWNER, { viewport: { width: 1280, height: 820 } });
    await open_library(page);
    await tree_row(page, 'Ссылки').click();
    await page.locator('.bn-editor a[href]').first().waitFor();
    expect(await live_hrefs(page, '.bn-editor')).toEqual(['https://example.com/ok']);
    for (const href of HOSTILE_HREFS) expect(await page.locator('.bn-editor').textContent()).toContain(`label ${href.trim().slice(0, 6)}`);

    // Publish from the page menu; the public address works in a browser without an account.
    await page.getByRole('button', { name: 'Меню страницы', exact: true }).last().click();
    await page.getByRole('menuitem', { name: 'Опубликовать / настройки публикации' }).click();
    await page.getByText('Страница не опубликована').waitFor();
    await page.getByRole('button', { name: 'Опубликовать', exact: true }).click();
    const url = await page.locator('.doc-publish__url').inputValue();
    expect(url).toMatch(/\/p\/[A-Za-z0-9_-]{40,}$/);
    await page.locator('.doc-page-tree-node', { hasText: 'Ссылки' }).locator('.doc-page-tree-node__globe').waitFor();

    const stranger = await (await chromium.context({ viewport: { width: 1000, height: 800 } })).newPage();
    await stranger.goto(url);
    await stranger.locator('.public-doc__title', { hasText: 'Ссылки' }).waitFor();
    await expect.poll(() => stranger.url()).toContain(`/${created.id}`);
    expect(await stranger.evaluate(() => localStorage.length)).toBe(0);
    expect(await live_hrefs(stranger, '.public-doc__content')).toEqual(['https://example.com/ok']);

    await page.getByRole('button', { name: 'Отозвать', exact: true }).click();
    await page.getByText('Страница не опубликована').waitFor();
    await stranger.reload();
    await stranger.getByText('Страница не найдена или ссылка отозвана.').waitFor();
    await stranger.context().close();
    await page.context().close();
  });

  it('opens a page of a thousand blocks nested deep without losing it', async () => {
    const api = docs_api(service.origin, seeded.users[0].token, { kind: 'vault', vaultId: seeded.vaults[0].id });
    const created = await api.create('Большая');
    let nested: Record<string, unknown> = { type: 'paragraph', content: [{ type: 'text', text: 'дно', styles: {} }], children: [] };
    for (let i = 0; i < 60; i += 1) nested = { type: 'paragraph', content: [{ type: 'text', text: `уровень ${i}`, styles: {} }], children: [nested] };
    const blocks = Array.from({ length: 1000 }, (_, i) => ({ type: 'paragraph', content: [{ type: 'text', text: `строка ${i}`, styles: {} }], children: [] }));
    expect(await api.save(created.id, created.revision, 'Большая', [...blocks, nested])).toBe(200);
    const page = await openSignedIn(chromium, service.origin, OWNER, { viewport: { width: 1280, height: 820 } });
    await open_library(page);
    await tree_row(page, 'Большая').click();
    await page.locator('.bn-editor', { hasText: 'строка 999' }).waitFor();
    expect(await page.locator('.bn-editor').textContent()).toContain('дно');
    await page.context().close();
  });
});
