// Workspace members in Debian's Chromium against the local service, in the built app, with the
// owner, an admin and a member signed in side by side: the owner adds by name and promotes, the
// admin adds only members and never touches the owner, removal asks first and the removed member
// loses the workspace live, a member only reads the list; unknown and hostile names meet the
// service's refusal inside the dialog, and the rail's member count follows every change. The
// rail's handle narrows it to its compact rows, kept over a reload. The rail and the narrow
// topics screen search the workspace; the topic's menu opens the dialog too.
// The plan block: the owner switches the workspace AI on (its bot joins the list) and pays for a
// plan through the bank's question and link; the admin sees the switch without payments and
// switches the AI off; a member sees no block.
// Screens of the dialog and the rail header, wide and narrow, in both themes.
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { write_in_topics } from '../support/topicWriter';
import { openSignedIn, startAppService } from '../support/webApp';

const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-chat-screens');
const HOSTILE_NAME = '<img src=x onerror="window.__pwned=1">';

const chromium = useBrowser();
let service: LocalService;
type Seeded = { username: string; user_id: string; token: string };
type Who = 'owner' | 'admin' | 'member' | 'longname';
let people: Record<Who, Seeded>;
let workspaceId: string;

const WIDE = { width: 1200, height: 800 };
const NARROW = { width: 400, height: 800 };

async function member_roles(): Promise<Record<string, string>> {
  const answer = await fetch(`${service.origin}/api/workspaces/${workspaceId}/members`, { headers: { Authorization: `Bearer ${people.owner.token}` } });
  const body = (await answer.json()) as { members: Array<{ username: string; role: string }> };
  return Object.fromEntries(body.members.map((member) => [member.username, member.role]));
}

beforeAll(async () => {
  service = await startAppService({ testMode: true });
  const names: Record<Who, string> = { owner: 'wsm_owner', admin: 'wsm_admin', member: 'wsm_member', longname: 'wsm_sixteen_char' };
  const seeded = await service.control<{ users: Seeded[] }>('/__test/seed', {
    users: Object.values(names).map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true })),
  });
  const [owner, admin, member, longname] = seeded.users;
  people = { owner, admin, member, longname };
  const created = await fetch(`${service.origin}/api/workspaces`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${owner.token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Команда' }),
  });
  workspaceId = ((await created.json()) as { workspace: { id: string } }).workspace.id;
  const topics = await fetch(`${service.origin}/api/workspaces/${workspaceId}/topics`, { headers: { Authorization: `Bearer ${owner.token}` } });
  const general = ((await topics.json()) as { topics: Array<{ id: string }> }).topics[0].id;
  await write_in_topics(service.origin, owner, workspaceId, [
    { topicId: general, text: 'Отчёт за квартал готов' },
    { topicId: general, text: 'обычное сообщение' },
  ]);
}, 120_000);
afterAll(async () => {
  await service?.stop();
});

async function sign_in(who: Who, viewport = WIDE, theme: string | null = null): Promise<Page> {
  const username = people[who].username;
  const page = await openSignedIn(chromium, service.origin, { email: `${username}@example.test`, password: `${username}-pass-1` }, { viewport, theme });
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  return page;
}

const workspace_row = (page: Page) => page.locator(`.ws-row[data-workspace-id="${workspaceId}"]`);
const dialog = (page: Page) => page.getByRole('dialog', { name: 'Участники пространства' });
const row = (page: Page, username: string) => dialog(page).locator('.workspace-members-dialog__row', { hasText: `@${username}` });

async function open_rail_dialog(page: Page): Promise<Locator> {
  await workspace_row(page).click();
  await page.getByRole('button', { name: 'Меню пространства' }).click();
  await page.getByRole('menuitem', { name: 'Участники', exact: true }).click();
  await dialog(page).locator('.workspace-members-dialog__list').waitFor();
  return dialog(page);
}

async function plan_of_workspace(): Promise<{ tier: string; ai_enabled: boolean }> {
  const answer = await fetch(`${service.origin}/api/workspaces/${workspaceId}/subscription`, { headers: { Authorization: `Bearer ${people.owner.token}` } });
  return ((await answer.json()) as { subscription: { tier: string; ai_enabled: boolean } }).subscription;
}

const AI_SWITCH = 'Вирт ¤ в пространстве';
const BOT = 'tavrick_ai';

/** Drags the rail's handle with the mouse by as much as the rail must change, and waits for it. */
async function drag_rail_to(page: Page, width: number): Promise<void> {
  const rail = page.locator('.topic-rail');
  const from = (await rail.boundingBox())!.width;
  const handle = (await page.getByRole('button', { name: 'Изменить ширину колонки подпространств' }).boundingBox())!;
  const x = Math.round(handle.x + handle.width / 2);
  const y = Math.round(handle.y + handle.height / 2);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + (width - from), y, { steps: 4 });
  await page.mouse.up();
  await expect.poll(async () => (await rail.boundingBox())?.width).toBe(width);
}

async function add(page: Page, typed: string): Promise<void> {
  await dialog(page).getByLabel('Имя пользователя').fill(typed);
  await dialog(page).getByRole('button', { name: 'Добавить' }).click();
}

describe('workspace members', () => {
  it('owner, admin and member manage the list as their roles allow, live', { timeout: 150_000 }, async () => {
    const [ownerPage, adminPage, memberPage] = await Promise.all([sign_in('owner'), sign_in('admin'), sign_in('member')]);
    const count = ownerPage.locator('.topic-rail__count');

    // The owner adds by a name typed in capitals, as a member, then promotes.
    const ownerDialog = await open_rail_dialog(ownerPage);
    await expect.poll(() => count.textContent()).toBe('1 участник');
    expect(await row(ownerPage, 'wsm_owner').locator('.workspace-members-dialog__role').textContent()).toBe('владелец');
    expect(await row(ownerPage, 'wsm_owner').locator('select, button').count()).toBe(0);
    expect(await ownerDialog.getByLabel('Роль нового участника').inputValue()).toBe('member');
    await add(ownerPage, '  WSM_ADMIN ');
    const adminRole = row(ownerPage, 'wsm_admin').getByLabel('Роль @wsm_admin');
    await adminRole.waitFor();
    expect(await ownerDialog.getByLabel('Имя пользователя').inputValue()).toBe('');
    expect(await adminRole.inputValue()).toBe('member');
    await expect.poll(() => count.textContent()).toBe('2 участника');
    await adminRole.selectOption('admin');
    await expect.poll(member_roles).toEqual({ wsm_owner: 'owner', wsm_admin: 'admin' });
    await expect.poll(() => adminRole.inputValue()).toBe('admin');

    // The plan: the owner switches the workspace AI on and its bot joins the list.
    const plan = ownerDialog.locator('.workspace-plan');
    expect(await plan.locator('.workspace-plan__line').textContent()).toBe('Тариф: free — запросы 0/50 за месяц');
    const ownerSwitch = plan.getByRole('checkbox', { name: AI_SWITCH });
    expect(await ownerSwitch.isChecked()).toBe(false);
    await ownerSwitch.click();
    await expect.poll(async () => (await plan_of_workspace()).ai_enabled).toBe(true);
    await row(ownerPage, BOT).locator('.workspace-members-dialog__role', { hasText: 'Вирт ¤' }).waitFor();
    expect(await ownerSwitch.isChecked()).toBe(true);
    // Paying asks the bank's question, then opens the bank's link in a window of its own.
    const paying = ownerPage.waitForResponse((answer) => answer.url().endsWith('/subscription/pay'));
    const bankQuestions: string[] = [];
    ownerPage.once('dialog', (question) => {
      bankQuestions.push(question.message());
      void question.accept();
    });
    const bankTab = ownerPage.context().waitForEvent('page');
    await plan.getByRole('button', { name: 'Оплатить тариф Team' }).click();
    const { payment } = (await (await paying).json()) as { payment: { nspk_link: string } };
    const bank = await bankTab;
    await bank.waitForLoadState();
    expect(bankQuestions).toEqual(['Открыть оплату СБП (990 ₽)?\nПосле оплаты тариф обновится автоматически.']);
    expect(bank.url()).toBe(payment.nspk_link);
    expect(await bank.evaluate(() => window.opener)).toBeNull();
    // The local bank's own page: paying there sets the plan, which the dialog shows when opened.
    await bank.getByText('990 ₽').waitFor();
    expect(await bank.locator('#status').textContent()).toBe('ожидает оплаты');
    await bank.getByRole('button', { name: 'Оплатить' }).click();
    await expect.poll(() => bank.locator('#status').textContent()).toBe('оплачен');
    expect((await plan_of_workspace()).tier).toBe('team');
    await bank.close();
    await expect.poll(() => plan.getByRole('button', { name: 'Оплатить тариф Team' }).textContent()).toBe('Оплатить тариф Team');

    // Unknown and hostile names: the service's refusal in the dialog, the name as typed stays text.
    await add(ownerPage, 'nobody_here');
    await ownerDialog.getByRole('alert').filter({ hasText: 'Пользователь не найден' }).waitFor();
    await ownerDialog.getByLabel('Имя пользователя').fill(HOSTILE_NAME);
    expect((await ownerDialog.getByLabel('Имя пользователя').inputValue()).length).toBe(16);
    await ownerDialog.getByRole('button', { name: 'Добавить' }).click();
    await ownerDialog.getByRole('alert').filter({ hasText: 'Пользователь не найден' }).waitFor();
    expect(await ownerDialog.locator('img[src="x"]').count()).toBe(0);
    expect(await ownerPage.evaluate(() => (window as unknown as { __pwned?: number }).__pwned ?? null)).toBeNull();
    await ownerDialog.getByRole('button', { name: 'Закрыть' }).click();
    await dialog(ownerPage).waitFor({ state: 'detached' });

    // The rail's handle narrows it under the pointer: past 184 px the rows turn compact at once,
    // and the width outlives a reload.
    const rail = ownerPage.locator('.topic-rail');
    await drag_rail_to(ownerPage, 200);
    expect(await rail.evaluate((element) => element.classList.contains('topic-rail--compact'))).toBe(false);
    await drag_rail_to(ownerPage, 100);
    await ownerPage.locator('.topic-rail--compact').waitFor();
    await ownerPage.reload();
    await workspace_row(ownerPage).click();
    await ownerPage.locator('.topic-rail--compact').waitFor();
    expect((await rail.boundingBox())?.width).toBe(100);
    expect(await ownerPage.evaluate(() => localStorage.getItem('quen_topic_rail_width_px'))).toBe('100');

    // The rail's search takes the list's place until a hit opens its topic, widening a compact rail.
    // A compact rail names its rows for screen readers and shows their texts in a card on hover.
    const compactRow = rail.getByRole('button', { name: 'general', exact: true });
    await compactRow.hover();
    const card = ownerPage.locator('.workspace-topic-hovercard');
    await card.waitFor();
    expect(await card.locator('.workspace-topic-hovercard__meta').textContent()).toMatch(/^Чат · \d\d:\d\d$/);
    expect(await card.locator('.workspace-topic-hovercard__preview').textContent()).toBe('Вы: обычное сообщение');
    expect(await rail.locator('.topic-row__body').first().isVisible()).toBe(false);
    await ownerPage.screenshot({ path: join(shotDir, 'workspace-rail-compact-wide-basalt.png') });
    await ownerPage.getByRole('button', { name: 'Меню пространства' }).click();
    await ownerPage.getByRole('menuitem', { name: 'Поиск', exact: true }).click();
    const railSearch = ownerPage.locator('.topic-rail__search .search-panel--overlay');
    await railSearch.locator('.search-panel__input').fill('квартал');
    expect((await rail.boundingBox())?.width).toBe(184);
    expect(await ownerPage.evaluate(() => localStorage.getItem('quen_topic_rail_width_px'))).toBe('184');
    await railSearch.locator('.search-panel__result').click();
    await ownerPage.locator('.message-list__row', { hasText: 'Отчёт за квартал готов' }).locator('.bubble--flash').waitFor();
    await ownerPage.locator('.topic-rail .topic-row', { hasText: 'general' }).waitFor();
    expect(await railSearch.count()).toBe(0);

    // The admin, added while signed in, sees the workspace arrive; adds without a role choice and
    // cannot touch the owner.
    const adminDialog = await open_rail_dialog(adminPage);
    expect(await adminDialog.getByLabel('Роль нового участника').count()).toBe(0);
    // The admin finds the AI the owner switched on, switches it off, and pays for nothing.
    const adminSwitch = adminDialog.getByRole('checkbox', { name: AI_SWITCH });
    await adminSwitch.waitFor();
    expect(await adminSwitch.isChecked()).toBe(true);
    expect(await adminDialog.locator('.workspace-plan__line').textContent()).toBe('Тариф: team — запросы 0/1000 за месяц');
    expect(await adminDialog.locator('.workspace-plan button').count()).toBe(0);
    await adminSwitch.click();
    await row(adminPage, BOT).waitFor({ state: 'detached' });
    expect(await adminSwitch.isChecked()).toBe(false);
    expect((await plan_of_workspace()).ai_enabled).toBe(false);
    await add(adminPage, 'wsm_member');
    const memberRow = row(adminPage, 'wsm_member');
    await memberRow.getByRole('button', { name: 'Удалить @wsm_member' }).waitFor();
    expect(await adminDialog.locator('select').count()).toBe(0);
    expect(await row(adminPage, 'wsm_owner').locator('button').count()).toBe(0);
    expect(await row(adminPage, 'wsm_admin').locator('button').count()).toBe(0);
    expect(await memberRow.locator('.workspace-members-dialog__role').textContent()).toBe('участник');
    await expect.poll(() => count.textContent()).toBe('3 участника');

    // The member only reads.
    const memberDialog = await open_rail_dialog(memberPage);
    await row(memberPage, 'wsm_member').waitFor();
    expect(await memberDialog.locator('form, select, .workspace-members-dialog__remove, .workspace-plan').count()).toBe(0);
    expect(await memberDialog.locator('.workspace-members-dialog__row').count()).toBe(3);

    // Removal asks first; refused, nothing is sent; agreed, the member loses the workspace live.
    const questions: string[] = [];
    adminPage.once('dialog', (question) => {
      questions.push(question.message());
      void question.dismiss();
    });
    await memberRow.getByRole('button', { name: 'Удалить @wsm_member' }).click();
    expect(questions).toEqual(['Удалить участника из пространства?']);
    expect(await memberRow.getByRole('button', { name: 'Удалить @wsm_member' }).isEnabled()).toBe(true);
    adminPage.once('dialog', (question) => void question.accept());
    await memberRow.getByRole('button', { name: 'Удалить @wsm_member' }).click();
    await memberRow.waitFor({ state: 'detached' });
    await workspace_row(memberPage).waitFor({ state: 'detached' });
    await expect.poll(() => count.textContent()).toBe('2 участника');
    expect(await member_roles()).toEqual({ wsm_owner: 'owner', wsm_admin: 'admin' });
    await Promise.all([ownerPage, adminPage, memberPage].map((page) => page.context().close()));
  });

  it('the narrow topics screen searches the workspace and opens the hit; the topic menu opens the members', { timeout: 90_000 }, async () => {
    const page = await sign_in('admin', NARROW);
    await page.getByRole('button', { name: 'Пространства' }).click();
    await workspace_row(page).click();
    await page.getByRole('button', { name: 'Меню пространства' }).click();
    await page.getByRole('menuitem', { name: 'Поиск по пространству' }).click();
    const panel = page.locator('.workspace-topics-screen__search .search-panel--overlay');
    await panel.locator('.search-panel__input').fill('квартал');
    await panel.locator('.search-panel__result').click();
    await page.locator('.chat-head__title', { hasText: '#general' }).waitFor();
    await page.locator('.message-list__row', { hasText: 'Отчёт за квартал готов' }).locator('.bubble--flash').waitFor();
    // The topic's own menu leads to the same dialog.
    await page.getByRole('button', { name: 'Меню', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Участники пространства' }).click();
    await row(page, 'wsm_owner').waitFor();
    await page.keyboard.press('Escape');
    await dialog(page).waitFor({ state: 'detached' });
    await page.context().close();
  });

  // The narrow screen always; the other three when screenshots are wanted.
  const screens = [['narrow', 'vessa'], ...(process.env.ZEV_E2E_SHOTS ? [['wide', null], ['wide', 'vessa'], ['narrow', null]] : [])] as Array<['wide' | 'narrow', string | null]>;
  it.each(screens)('looks right %s in %s', { timeout: 90_000 }, async (layout, theme) => {
    await fetch(`${service.origin}/api/workspaces/${workspaceId}/members`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${people.owner.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: people.longname.username }),
    });
    const page = await sign_in('owner', layout === 'wide' ? WIDE : NARROW, theme);
    if (layout === 'wide') {
      await open_rail_dialog(page);
      await page.locator('.topic-rail__count', { hasText: '3 участника' }).waitFor();
    } else {
      await page.getByRole('button', { name: 'Пространства' }).click();
      await workspace_row(page).click();
      await page.getByRole('button', { name: 'Меню пространства' }).click();
      await page.getByRole('menuitem', { name: 'Участники пространства' }).click();
    }
    await row(page, 'wsm_sixteen_char').waitFor();
    await dialog(page).locator('.workspace-plan__line').waitFor();
    const box = await dialog(page).boundingBox();
    expect(box!.width).toBeLessThanOrEqual(420);
    expect(box!.height).toBeLessThanOrEqual(Math.min(0.72 * page.viewportSize()!.height, 520) + 1);
    expect(await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1)).toBe(false);
    await page.screenshot({ path: join(shotDir, `workspace-members-${layout}-${theme ?? 'basalt'}.png`) });
    await page.context().close();
  });
});
