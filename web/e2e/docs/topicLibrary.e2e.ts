// A documentation topic of a workspace as two members meet it in the whole app: the library opens
// from the topic rail, a page one member writes appears in the other's tree and follows its
// title live, and the page's deep link opens it. Screenshots of the screens in both themes, wide
// and narrow, go to build/screenshots/docs for people to look at.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';
import { docs_api } from './docsFixtures';

const chromium = useBrowser();
const shotDir = join(process.env.ZEV_BUILD_DIR ?? join(__dirname, '../../../build'), 'screenshots', 'docs');
let service: LocalService;

type Person = { username: string; email: string; password: string; user_id: string; token: string };
let olga: Person;
let mia: Person;
let place: { workspaceId: string; topicId: string };

async function call<T>(person: Person, path: string, body: unknown): Promise<T> {
  const res = await fetch(`${service.origin}${path}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${person.token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`POST ${path} answered ${res.status}: ${await res.text()}`);
  return (await res.json()) as T;
}

beforeAll(async () => {
  mkdirSync(shotDir, { recursive: true });
  service = await startAppService({ testMode: true });
  const users = ['docs_olga', 'docs_mia'].map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true }));
  const seeded = await service.control<{ users: Array<{ user_id: string; token: string }> }>('/__test/seed', { users });
  [olga, mia] = users.map((user, i) => ({ ...user, ...seeded.users[i] }));
  const workspace = await call<{ workspace: { id: string } }>(olga, '/api/workspaces', { name: 'Бюро' });
  await call(olga, `/api/workspaces/${workspace.workspace.id}/members`, { username: mia.username });
  const topic = await call<{ topic: { id: string } }>(olga, `/api/workspaces/${workspace.workspace.id}/topics`, { name: 'Вики', topic_type: 'documentation' });
  place = { workspaceId: workspace.workspace.id, topicId: topic.topic.id };
});
afterAll(async () => {
  await service?.stop();
});

async function signed_in(person: Person, viewport = { width: 1280, height: 820 }, theme: string | null = null): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, person, { viewport, theme });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  return page;
}

async function open_library_from_rail(page: Page): Promise<void> {
  await page.locator('.ws-row', { hasText: 'Бюро' }).click();
  await page.locator('.topic-rail .topic-row', { hasText: 'Вики' }).click();
  await page.locator('.documentation-view').waitFor();
}

describe('a documentation topic in the app', () => {
  it('shows one member the page another writes, follows its title live and opens it by its deep link', { timeout: 180_000 }, async () => {
    const [owner, member] = await Promise.all([signed_in(olga), signed_in(mia)]);
    await open_library_from_rail(owner);
    await open_library_from_rail(member);
    expect(await owner.locator('.documentation-view__title').textContent()).toBe('Вики');

    await owner.getByRole('button', { name: 'Новая страница', exact: true }).click();
    const title = owner.getByRole('textbox', { name: 'Название страницы' });
    await expect.poll(() => title.evaluate((node) => node === document.activeElement)).toBe(true);
    await owner.keyboard.type('Регламент');
    await owner.keyboard.press('Enter');
    await owner.keyboard.type('Порядок работы бюро');
    await owner.locator('.documentation-view__status', { hasText: 'Сохранено' }).waitFor();

    // The member's tree learns the page's title from the save's notice; a new page needs a reload.
    await member.reload();
    await open_library_from_rail(member);
    await member.locator('.doc-page-tree-node__title', { hasText: 'Регламент' }).waitFor();
    await title.fill('Регламент бюро');
    await member.locator('.doc-page-tree-node__title', { hasText: 'Регламент бюро' }).waitFor();

    // The page's deep link, as its copy button gives it, opens the page for the other member.
    const api = docs_api(service.origin, olga.token, { kind: 'workspace', ...place });
    const pageId = (await api.tree())[0].id;
    await member.goto(`${service.origin}/?openDoc=${place.workspaceId}/${place.topicId}/${pageId}`);
    await member.locator('.bn-editor', { hasText: 'Порядок работы бюро' }).waitFor({ timeout: 20_000 });
    expect(await member.getByRole('textbox', { name: 'Название страницы' }).inputValue()).toBe('Регламент бюро');

    await owner.screenshot({ path: join(shotDir, 'topic-page-wide-dark.png') });
    await owner.context().close();
    await member.context().close();
  });

  it('draws the library in both themes, wide and narrow, with the editor toolbars', { timeout: 180_000 }, async () => {
    for (const theme of ['basalt', 'vessa']) {
      const wide = await signed_in(olga, { width: 1280, height: 820 }, theme);
      await open_library_from_rail(wide);
      await wide.locator('.doc-recent__card').first().waitFor();
      await wide.screenshot({ path: join(shotDir, `library-wide-${theme}.png`) });
      await wide.locator('.doc-page-tree-node__title', { hasText: 'Регламент бюро' }).click();
      const editor = wide.locator('.bn-editor');
      await editor.waitFor();
      await editor.click();
      await wide.keyboard.press('End');
      await wide.keyboard.press('Enter');
      await wide.keyboard.type('/');
      await wide.locator('.bn-suggestion-menu').waitFor();
      await wide.screenshot({ path: join(shotDir, `slash-menu-wide-${theme}.png`) });
      await wide.keyboard.press('Escape');
      await wide.keyboard.press('Backspace');
      await wide.keyboard.type('Выделим это');
      await wide.keyboard.press('Shift+Home');
      await wide.locator('.bn-formatting-toolbar').waitFor();
      await wide.getByRole('button', { name: 'Цвет', exact: true }).waitFor();
      await wide.screenshot({ path: join(shotDir, `toolbar-wide-${theme}.png`) });
      await wide.getByRole('button', { name: 'Поиск', exact: true }).click();
      await wide.getByRole('textbox', { name: 'Название или текст на странице' }).fill('бюро');
      await wide.getByText(/Найдено: \d+/).waitFor();
      await wide.screenshot({ path: join(shotDir, `search-wide-${theme}.png`) });
      await wide.context().close();

      const narrow = await signed_in(olga, { width: 390, height: 800 }, theme);
      await narrow.locator('.mobile-bottom-nav').getByText('ПРОСТРАНСТВА').click();
      await narrow.locator('.ws-row', { hasText: 'Бюро' }).click();
      await narrow.locator('.topic-row', { hasText: 'Вики' }).click();
      await narrow.locator('.documentation-view--narrow').waitFor();
      await narrow.screenshot({ path: join(shotDir, `library-narrow-${theme}.png`) });
      await narrow.getByRole('button', { name: 'ДЕРЕВО', exact: true }).click();
      await narrow.locator('.doc-tree-sheet .doc-page-tree-node__title', { hasText: 'Регламент бюро' }).click();
      await narrow.locator('.bn-editor').waitFor();
      await narrow.screenshot({ path: join(shotDir, `page-narrow-${theme}.png`) });
      await narrow.context().close();
    }
  });
});
