// The topic dialogs in Debian's Chromium against the local service, three people in one workspace:
// the owner creates a private chat topic for one member, who sees it arrive while the other does not;
// opening it to everyone shows it to the other member too, and a new icon reaches them live. A
// member is offered none of these items and is refused by the service. The create dialog keeps
// blank names from being sent, cuts long ones and shows markup as text; on a narrow window it is
// reached from the topics screen and Escape starts it afresh.
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-workspace-screens');
const MARKUP = '<b>план</b> & <img src=x onerror="window.__pwned=1">';

const chromium = useBrowser();
let service: LocalService;
type Seeded = { username: string; user_id: string; token: string };
type Person = Seeded & { email: string; password: string };
let owner: Person;
let chosen: Person;
let other: Person;
let workspaceId: string;

async function call(who: Seeded, method: string, path: string, body?: unknown): Promise<{ status: number; json: Record<string, unknown> }> {
  const answer = await fetch(`${service.origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${who.token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: answer.status, json: (await answer.json().catch(() => ({}))) as Record<string, unknown> };
}

const topic_names = async (who: Seeded) =>
  ((await call(who, 'GET', `/api/workspaces/${workspaceId}/topics`)).json.topics as Array<{ name: string }>).map((topic) => topic.name);

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  const names = ['wstd_owner', 'wstd_chosen', 'wstd_other'];
  const users = names.map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true }));
  const seeded = await service.control<{ users: Seeded[] }>('/__test/seed', { users });
  [owner, chosen, other] = users.map((user, i) => ({ ...user, ...seeded.users[i] }));
  workspaceId = ((await call(owner, 'POST', '/api/workspaces', { name: 'Студия' })).json.workspace as { id: string }).id;
  for (const member of [chosen, other]) {
    expect((await call(owner, 'POST', `/api/workspaces/${workspaceId}/members`, { username: member.username })).status).toBe(200);
  }
}, 120_000);
afterAll(async () => {
  await service?.stop();
});

async function open_workspace(person: Person, layout: 'wide' | 'narrow', theme: string | null = null): Promise<Page> {
  const viewport = layout === 'wide' ? { width: 1200, height: 800 } : { width: 400, height: 800 };
  const page = await openSignedIn(chromium, service.origin, person, { viewport, theme });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  if (layout === 'narrow') await page.getByRole('button', { name: 'Пространства' }).click();
  await page.locator(`.ws-row[data-workspace-id="${workspaceId}"]`).click();
  await page.locator('.topic-row', { hasText: 'general' }).waitFor();
  return page;
}

const row = (page: Page, name: string) => page.locator('.topic-row', { has: page.locator('.topic-row__name', { hasText: name }) });

/** Screens are taken once the buttons' transitions have ended, so they show the state reached. */
const settled = (page: Page) => page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));

async function menu_labels(page: Page, button: Locator): Promise<string[]> {
  if ((await button.count()) === 0) return [];
  await button.click();
  const labels = await page.getByRole('menuitem').allTextContents();
  await page.keyboard.press('Escape');
  return labels;
}

describe('topic dialogs', () => {
  it('a private chat topic reaches the chosen member only, opens to all, and its new icon shows live', { timeout: 150_000 }, async () => {
    const [ownerPage, chosenPage, otherPage] = await Promise.all([open_workspace(owner, 'wide'), open_workspace(chosen, 'wide'), open_workspace(other, 'wide')]);

    await ownerPage.locator('.topic-rail').getByRole('button', { name: 'Меню пространства' }).click();
    await ownerPage.getByRole('menuitem', { name: 'Создать подпространство' }).click();
    const dialog = ownerPage.getByRole('dialog', { name: 'Создать подпространство' });
    const name = dialog.getByPlaceholder('Введите название подпространства...');
    const create = dialog.getByRole('button', { name: 'Создать', exact: true });
    // The name field has the focus; blank names cannot be sent and long ones are cut to 128.
    expect(await name.evaluate((input) => input === document.activeElement)).toBe(true);
    expect(await create.isDisabled()).toBe(true);
    await name.fill('   ');
    expect(await create.isDisabled()).toBe(true);
    await name.fill('я'.repeat(129));
    expect((await name.inputValue()).length).toBe(128);

    await name.fill(MARKUP);
    // A chat topic, so that its header is the chat's; a board opens its own view with its own menu.
    await dialog.getByText('Чат', { exact: true }).click();
    await dialog.getByText('Только выбранным', { exact: true }).click();
    await dialog.getByText('Участники пространства, которые увидят подпространство. Вы будете добавлены автоматически.').waitFor();
    const choices = dialog.locator('.workspace-subspace-dialog__member');
    await choices.first().waitFor();
    expect(await choices.allTextContents()).toEqual(expect.arrayContaining([`@${owner.username}владелец`, `@${chosen.username}`, `@${other.username}`]));
    await choices.filter({ hasText: `@${chosen.username}` }).locator('input').check();
    await settled(ownerPage);
    await ownerPage.screenshot({ path: join(shotDir, 'topic-create-wide-basalt.png') });
    await create.click();
    await dialog.waitFor({ state: 'detached' });

    // Added and opened at once for the owner; the chosen member hears of it, the other never does.
    await row(ownerPage, '<b>план</b>').locator('.topic-row__lock').waitFor();
    expect(await row(ownerPage, '<b>план</b>').getAttribute('aria-current')).toBe('true');
    await ownerPage.locator('.chat-head__title', { hasText: '#<b>план</b>' }).waitFor();
    await ownerPage.locator('.chat-head .workspace-topic-private-badge').waitFor();
    await row(chosenPage, '<b>план</b>').waitFor({ timeout: 15_000 });
    expect(await topic_names(other)).not.toContain(MARKUP);
    expect(await row(otherPage, '<b>план</b>').count()).toBe(0);
    const created = ((await call(owner, 'GET', `/api/workspaces/${workspaceId}/topics`)).json.topics as Array<{ id: string; name: string; topic_type: string }>).find(
      (topic) => topic.name === MARKUP,
    )!;
    expect(created.topic_type).toBe('chat');
    for (const page of [ownerPage, chosenPage]) {
      expect(await page.locator('.topic-list b, .topic-list img, .chat-head b').count()).toBe(0);
      expect(await page.evaluate(() => (window as { __pwned?: number }).__pwned)).toBeUndefined();
    }

    // Open to everyone: the other member's list shows it, the owner's header drops the lock.
    await ownerPage.getByRole('button', { name: 'Меню темы' }).click();
    await ownerPage.getByRole('menuitem', { name: 'Настройки приватности' }).click();
    const privacy = ownerPage.getByRole('dialog', { name: 'Настройки приватности' });
    await expect.poll(() => privacy.getByRole('radio', { name: 'Только выбранным' }).isChecked()).toBe(true);
    expect(await privacy.locator('.workspace-subspace-dialog__member', { hasText: `@${chosen.username}` }).locator('input').isChecked()).toBe(true);
    expect(await privacy.locator('.workspace-subspace-dialog__member', { hasText: `@${other.username}` }).locator('input').isChecked()).toBe(false);
    await settled(ownerPage);
    await ownerPage.screenshot({ path: join(shotDir, 'topic-privacy-wide-basalt.png') });
    await privacy.getByText('Видно всем', { exact: true }).click();
    await privacy.getByRole('button', { name: 'Сохранить' }).click();
    await privacy.waitFor({ state: 'detached' });
    await ownerPage.locator('.chat-head .workspace-topic-private-badge').waitFor({ state: 'detached' });
    await row(otherPage, '<b>план</b>').waitFor({ timeout: 15_000 });
    expect(await row(otherPage, '<b>план</b>').locator('.topic-row__lock').count()).toBe(0);

    // A new icon in a new colour, seen by the other member without reloading.
    await ownerPage.getByRole('button', { name: 'Меню темы' }).click();
    await ownerPage.getByRole('menuitem', { name: 'Иконка темы' }).click();
    const picker = ownerPage.getByRole('dialog', { name: 'Иконка темы' });
    expect(await picker.getByRole('radio', { name: 'Акцент' }).getAttribute('aria-checked')).toBe('true');
    expect(await picker.locator('[data-icon-key="vault"]').count()).toBe(0);
    await picker.getByRole('radio', { name: 'Лайм' }).click();
    await settled(ownerPage);
    await ownerPage.screenshot({ path: join(shotDir, 'topic-icon-wide-basalt.png') });
    await picker.getByRole('button', { name: 'Сердце', exact: true }).click();
    await picker.waitFor({ state: 'detached' });
    await ownerPage.locator('.chat-head__avatar--topic .mask-icon').waitFor();
    await row(otherPage, '<b>план</b>').locator('.topic-row__icon--lime .mask-icon').waitFor({ timeout: 15_000 });
    await Promise.all([ownerPage, chosenPage, otherPage].map((page) => page.context().close()));
  });

  it('a member is offered none of the items, and the service refuses them; the same picker gives a vault its icon', { timeout: 90_000 }, async () => {
    const vaultId = ((await call(chosen, 'POST', '/api/vaults', { name: 'Заметки' })).json as { id: string }).id;
    const page = await open_workspace(chosen, 'wide');
    expect(await menu_labels(page, page.locator('.topic-rail').getByRole('button', { name: 'Меню пространства' }))).not.toContain('Создать подпространство');
    await row(page, 'general').click();
    await page.locator('.chat-head__title', { hasText: '#general' }).waitFor();
    const items = await menu_labels(page, page.getByRole('button', { name: 'Меню темы' }));
    expect(items).toContain('Уведомления: все сообщения');
    expect(items).not.toContain('Иконка темы');
    expect(items).not.toContain('Настройки приватности');

    const general = ((await call(chosen, 'GET', `/api/workspaces/${workspaceId}/topics`)).json.topics as Array<{ id: string; name: string }>).find((t) => t.name === 'general')!;
    const refused = await Promise.all([
      call(chosen, 'POST', `/api/workspaces/${workspaceId}/topics`, { name: 'тайком' }),
      call(chosen, 'PATCH', `/api/workspaces/${workspaceId}/topics/${general.id}`, { icon_key: 'gem', color_variant: 'rose' }),
      call(chosen, 'PATCH', `/api/workspaces/${workspaceId}/topics/${general.id}`, { topic_visibility: 'private', allowed_user_ids: [chosen.user_id] }),
    ]);
    expect(refused.map((answer) => [answer.status, answer.json.error])).toEqual([
      [403, 'FORBIDDEN_ADMIN'],
      [403, 'FORBIDDEN_ADMIN'],
      [403, 'FORBIDDEN_ADMIN'],
    ]);
    expect(await topic_names(owner)).not.toContain('тайком');

    const vault = page.locator(`.vault-row[data-vault-id="${vaultId}"]`);
    await vault.locator('.vault-row__main').click();
    await page.getByRole('button', { name: 'Меню чата' }).click();
    await page.getByRole('menuitem', { name: 'Задать иконку' }).click();
    const picker = page.getByRole('dialog', { name: 'Иконка хранилища' });
    expect(await picker.getByRole('radio').count()).toBe(0);
    await picker.getByRole('button', { name: 'Gem', exact: true }).click();
    await picker.waitFor({ state: 'detached' });
    await expect.poll(() => vault.locator('.vault-row__icon').getAttribute('style')).toContain('/emoji/gem.svg');
    await page.context().close();
  });

  it('on a narrow window the topics screen creates a chat and opens it; Escape starts the form afresh', { timeout: 90_000 }, async () => {
    const page = await open_workspace(owner, 'narrow', 'vessa');
    const open_dialog = async () => {
      await page.getByRole('button', { name: 'Меню пространства' }).click();
      await page.getByRole('menuitem', { name: 'Создать подпространство' }).click();
      return page.getByRole('dialog', { name: 'Создать подпространство' });
    };
    let dialog = await open_dialog();
    await dialog.getByPlaceholder('Введите название подпространства...').fill('черновик');
    await dialog.getByText('Библиотека', { exact: true }).click();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    dialog = await open_dialog();
    expect(await dialog.getByPlaceholder('Введите название подпространства...').inputValue()).toBe('');
    expect(await dialog.getByRole('radio', { name: 'Чат' }).isChecked()).toBe(true);
    await dialog.getByPlaceholder('Введите название подпространства...').fill('  заметки  ');
    await dialog.getByText('Только выбранным', { exact: true }).click();
    await dialog.locator('.workspace-subspace-dialog__member').first().waitFor();
    expect(await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1)).toBe(false);
    await settled(page);
    await page.screenshot({ path: join(shotDir, 'topic-create-narrow-vessa.png') });
    await dialog.getByText('Видно всем', { exact: true }).click();
    await dialog.getByRole('button', { name: 'Создать', exact: true }).click();
    await page.locator('.chat-head__title', { hasText: '#заметки' }).waitFor();

    await page.getByRole('button', { name: 'Меню' }).click();
    await page.getByRole('menuitem', { name: 'Иконка темы' }).click();
    const picker = page.getByRole('dialog', { name: 'Иконка темы' });
    await picker.getByRole('button', { name: 'По умолчанию' }).waitFor();
    expect(await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1)).toBe(false);
    await settled(page);
    await page.screenshot({ path: join(shotDir, 'topic-icon-narrow-vessa.png') });
    await page.keyboard.press('Escape');
    await picker.waitFor({ state: 'detached' });
    expect(await topic_names(other)).toContain('заметки');
    await page.context().close();
  });

  // The other theme of each layout, only when screenshots are wanted.
  const looks = (process.env.ZEV_E2E_SHOTS ? [['wide', 'vessa'], ['narrow', null]] : []) as Array<['wide' | 'narrow', string | null]>;
  it.each(looks)('the dialogs look right %s in %s', { timeout: 90_000 }, async (layout, theme) => {
    const page = await open_workspace(owner, layout, theme);
    const tag = `${layout}-${theme ?? 'basalt'}`;
    const menu = layout === 'wide' ? page.locator('.topic-rail').getByRole('button', { name: 'Меню пространства' }) : page.getByRole('button', { name: 'Меню пространства' });
    await menu.click();
    await page.getByRole('menuitem', { name: 'Создать подпространство' }).click();
    const dialog = page.getByRole('dialog', { name: 'Создать подпространство' });
    await dialog.getByPlaceholder('Введите название подпространства...').fill('Очень длинное название подпространства для проверки переносов');
    await dialog.getByText('Только выбранным', { exact: true }).click();
    await dialog.locator('.workspace-subspace-dialog__member').first().waitFor();
    await settled(page);
    await page.screenshot({ path: join(shotDir, `topic-create-${tag}.png`) });
    await page.keyboard.press('Escape');
    await row(page, 'general').click();
    await page.locator('.chat-head__title', { hasText: '#general' }).waitFor();
    await page.getByRole('button', { name: layout === 'wide' ? 'Меню темы' : 'Меню' }).click();
    await page.getByRole('menuitem', { name: 'Настройки приватности' }).click();
    await page.getByRole('dialog', { name: 'Настройки приватности' }).getByRole('radio', { name: 'Видно всем' }).waitFor();
    await settled(page);
    await page.screenshot({ path: join(shotDir, `topic-privacy-${tag}.png`) });
    await page.context().close();
  });
});
