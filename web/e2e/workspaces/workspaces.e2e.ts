// Workspaces in Chromium against the local service, users side by side: the owner builds a
// workspace with topics of every type and private ones, invites, changes roles and pins; the
// member sees it arrive live, is refused owner-only calls made directly, and another member never
// sees the private topic it is not allowed in. Personal pins, notification modes and the
// favourite workspace (saved, then rolled back when the service refuses) run through the
// client's own providers. In the built app, a narrow window walks from the workspace list to a
// topic and back, the topic's header menu changes the topic for the member and the owner, and
// the wide rail's menu renames the workspace and lets a member leave it, while the rail follows
// the workspace's name and the user's role live.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';
import { startAppService } from '../support/webApp';
import './page/pageApi';

type Seeded = { username: string; user_id: string; token: string };

const browser = useBrowser();
let service: LocalService;
let pageDir: string;
let people: Record<'owner' | 'member' | 'other', Seeded>;

beforeAll(async () => {
  pageDir = await mkdtemp(join(tmpdir(), 'zev-workspaces-page-'));
  await build({
    configFile: false,
    root: fileURLToPath(new URL('./page', import.meta.url)),
    logLevel: 'error',
    plugins: [react()],
    define: { __BUILD_SETTINGS__: JSON.stringify(loadBuildSettings()) },
    build: { outDir: pageDir, emptyOutDir: true, target: 'chrome102' },
  });
  // The service serves the page: REST and the socket are same-origin, as in the browser build.
  service = await startLocalService({ testMode: true, args: ['--web', pageDir] });
  const seeded = await service.control<{ users: Seeded[] }>('/__test/seed', {
    users: ['ws_owner', 'ws_member', 'ws_other'].map((username) => ({ username, email: `${username}@example.test` })),
  });
  const [owner, member, other] = seeded.users;
  people = { owner, member, other };
});
afterAll(async () => {
  await service?.stop();
  if (pageDir) await rm(pageDir, { recursive: true, force: true });
});

async function open(user: Seeded): Promise<Page> {
  const page = await (await browser.context()).newPage();
  page.on('pageerror', (error) => console.error(`[${user.username}]`, error));
  await page.goto(`${service.origin}/?${new URLSearchParams({ user: user.user_id, token: user.token })}`);
  await page.waitForFunction(() => window.wsPage?.ready && window.wsPage.state.authenticated, null, { timeout: 20_000 });
  return page;
}

/** Waits until the check (run in the page, on `window.wsPage`) holds. */
async function until<A>(page: Page, check: (arg: A) => boolean, arg: A): Promise<void> {
  await page.waitForFunction(check as (arg: unknown) => boolean, arg as unknown, { timeout: 15_000 });
}

describe('workspaces between users', () => {
  it('builds, shares, guards and pins a workspace, live on every side', async () => {
    const [owner, member, other] = await Promise.all([open(people.owner), open(people.member), open(people.other)]);

    // The owner creates the workspace (trimmed, markup kept as text), invites, and adds topics.
    const workspaceId = await owner.evaluate(async () => (await window.wsPage.api.create_named_workspace('  Команда <b>A</b>  '))!.id);
    await until(owner, (id) => window.wsPage.state.workspaces.some((w) => w.id === id && w.name === 'Команда <b>A</b>' && w.role === 'owner'), workspaceId);

    const topics = await owner.evaluate(
      async ([id, memberId]) => {
        const { api } = window.wsPage;
        const made: Record<string, string> = {};
        const wanted: Array<[string, Omit<Parameters<typeof api.create_named_topic>[1], 'name'>]> = [
          ['чат', {}],
          ['доска', { topic_type: 'kanban' }],
          ['вики', { topic_type: 'documentation' }],
          ['тайна', { topic_visibility: 'private', allowed_user_ids: [memberId] }],
          ['совет', { topic_visibility: 'private' }],
        ];
        // A private topic names its readers among the members, so they join first.
        await api.add_member(id, ' WS_Member ');
        await api.add_member(id, 'ws_other');
        for (const [name, extra] of wanted) made[name] = (await api.create_named_topic(id, { name, ...extra }))!.topic.id;
        return made;
      },
      [workspaceId, people.member.user_id] as const,
    );

    // The members learn of the workspace live and list what each may see.
    await until(member, (id) => window.wsPage.state.workspaces.some((w) => w.id === id && w.role === 'member'), workspaceId);
    await until(other, (id) => window.wsPage.state.workspaces.some((w) => w.id === id), workspaceId);
    for (const page of [member, other]) await page.evaluate((id) => window.wsPage.openWorkspace(id), workspaceId);
    await until(member, () => window.wsPage.state.topics.length === 5, null);
    await until(other, () => window.wsPage.state.topics.length === 4, null);
    expect(await member.evaluate(() => window.wsPage.state.topics.map((t) => [t.name, t.topic_type, t.topic_visibility]))).toEqual([
      ['general', 'chat', 'public'],
      ['чат', 'chat', 'public'],
      ['доска', 'kanban', 'public'],
      ['вики', 'documentation', 'public'],
      ['тайна', 'chat', 'private'],
    ]);
    expect(await other.evaluate(() => window.wsPage.state.topics.map((t) => t.name))).toEqual(['general', 'чат', 'доска', 'вики']);

    // The private topic stays out of reach, however the other member asks for it.
    const probe = await other.evaluate(
      async ([id, secret]) => {
        const { api, raw } = window.wsPage;
        const privacy = await api.fetch_topic_privacy(id, secret).then(() => 'ok', (e: Error) => e.message);
        const ensured = await api.list_topics(id, { limit: 50, ensure_topic_id: secret });
        const direct = await raw('GET', `/api/workspaces/${id}/topics/${secret}/privacy`);
        return { privacy, ensured: ensured.topics.some((t) => t.id === secret), direct: direct.status };
      },
      [workspaceId, topics['тайна']] as const,
    );
    expect(probe).toEqual({ privacy: 'Нет доступа.', ensured: false, direct: 404 });

    // A role change reaches the member live.
    for (const role of ['admin', 'member'] as const) {
      await owner.evaluate(([id, user, to]) => window.wsPage.api.change_member_role(id, user, to), [workspaceId, people.member.user_id, role] as const);
      await until(member, ([id, to]) => window.wsPage.state.workspaces.some((w) => w.id === id && w.role === to), [workspaceId, role] as const);
    }

    // Owner-only calls made directly by the member are refused and change nothing.
    const refused = await member.evaluate(
      async ([id, topic, otherId]) => {
        const { api, raw } = window.wsPage;
        const everything = async () => JSON.stringify([await api.list_topics(id), await api.list_members(id), await api.list_workspaces()]);
        const before = await everything();
        const calls = [
          await raw('DELETE', `/api/workspaces/${id}`),
          await raw('PATCH', `/api/workspaces/${id}`, { name: 'Захвачено' }),
          await raw('POST', `/api/workspaces/${id}/topics`, { name: 'чужая' }),
          await raw('DELETE', `/api/workspaces/${id}/topics/${topic}`),
          await raw('PUT', `/api/workspaces/${id}/pinned-topics`, { topic_id: topic }),
          await raw('PATCH', `/api/workspaces/${id}/members/${otherId}`, { role: 'admin' }),
          await raw('DELETE', `/api/workspaces/${id}/members/${otherId}`),
          await raw('POST', `/api/workspaces/${id}/subscription/pay`, { tier: 'pro' }),
        ];
        const viaClient = await api.delete_workspace(id).then(() => 'deleted', (e: Error) => e.message);
        return { statuses: calls.map((c) => [c.status, c.body?.error]), viaClient, unchanged: before === (await everything()) };
      },
      [workspaceId, topics['чат'], people.other.user_id] as const,
    );
    expect(refused.statuses).toEqual(Array(8).fill([403, 'FORBIDDEN_ADMIN']));
    expect(refused.viaClient).toBe('Недостаточно прав для этого действия.');
    expect(refused.unchanged).toBe(true);

    // Ids that would leave their path segment reach no other route: ".." is refused before any
    // request, the rest are one encoded segment the service does not know; all read as unknown.
    const hostile = await member.evaluate(
      async ([id, topic]) => {
        const { api } = window.wsPage;
        const text = (call: Promise<unknown>) => call.then(() => 'ok', (e: Error) => e.message);
        return [
          await text(api.fetch_topic_privacy(id, '..')),
          await text(api.fetch_topic_privacy(id, '../../pins')),
          await text(api.fetch_topic_privacy(id, `${topic}/privacy`)),
          await text(api.list_members('..')),
          await text(api.list_members(`${id}/../..`)),
        ];
      },
      [workspaceId, topics['чат']] as const,
    );
    expect(hostile).toEqual(Array(5).fill('Нет доступа.'));

    // A shared pin puts the topic first for everybody, live.
    await owner.evaluate((id) => window.wsPage.openWorkspace(id), workspaceId);
    await until(owner, () => window.wsPage.state.topics.length === 6, null);
    await owner.evaluate((topic) => window.wsPage.setTopicPinned(topic, true), topics['вики']);
    for (const page of [member, other])
      await until(page, (topic) => window.wsPage.state.topics[0]?.id === topic && window.wsPage.state.pinnedTopicIds.includes(topic), topics['вики']);

    // The member's notification mode is its own, kept by the service and mirrored locally.
    const modes = await member.evaluate(
      async ([id, topic]) => {
        const { api } = window.wsPage;
        await api.change_topic_notify_mode(id, topic, 'mentions');
        const page = await api.list_topics(id);
        return {
          effective: api.topic_notify_mode(id, topic),
          server: page.topics.find((t) => t.id === topic)?.notify_mode,
          stored: JSON.parse(localStorage.getItem('quen_workspace_topic_notify_v1') ?? '{}'),
        };
      },
      [workspaceId, topics['чат']] as const,
    );
    expect(modes).toEqual({ effective: 'mentions', server: 'mentions', stored: { [`${workspaceId}:${topics['чат']}`]: 'mentions' } });
    const ownerMode = await owner.evaluate(
      ([id, topic]) => window.wsPage.api.list_topics(id).then((page) => page.topics.find((t) => t.id === topic)?.notify_mode),
      [workspaceId, topics['чат']] as const,
    );
    expect(ownerMode).toBe('all');

    // A personal pin shows at once and is kept by the service.
    await member.evaluate((id) => window.wsPage.togglePin('workspace', id), workspaceId);
    await until(member, (id) => window.wsPage.state.pins.some((p) => p.entity_type === 'workspace' && p.entity_id === id), workspaceId);
    const pins = await member.evaluate(() => window.wsPage.raw('GET', '/api/pins'));
    expect((pins.body?.pins as Array<{ entity_id: string }>).map((p) => p.entity_id)).toEqual([workspaceId]);

    // The favourite workspace is saved; one the service refuses (not the member's) rolls back.
    await until(member, () => window.wsPage.state.preferences !== null, null);
    await member.evaluate((id) => window.wsPage.setHotWorkspaceId(id), workspaceId);
    await until(member, (id) => window.wsPage.state.preferences?.hot_workspace_id === id, workspaceId);
    const strangers = await other.evaluate(async () => (await window.wsPage.api.create_named_workspace('Чужое'))!.id);
    const refusal = await member.evaluate((id) => window.wsPage.setHotWorkspaceId(id).then(() => 'saved', (e: Error) => e.message), strangers);
    expect(refusal).toBe('HOT_WORKSPACE_SAVE_FAILED');
    await until(member, (id) => window.wsPage.state.preferences?.hot_workspace_id === id, workspaceId);
    const kept = await member.evaluate(() => window.wsPage.raw('GET', '/api/preferences'));
    expect((kept.body?.preferences as { hot_workspace_id: string }).hot_workspace_id).toBe(workspaceId);

    // Removed, the member loses the workspace live.
    await owner.evaluate(([id, user]) => window.wsPage.api.remove_member(id, user), [workspaceId, people.member.user_id] as const);
    await until(member, (id) => !window.wsPage.state.workspaces.some((w) => w.id === id), workspaceId);
  });
});

describe('workspace screens in the built app', () => {
  type Person = Seeded & { email: string; password: string };
  let app: LocalService;
  let owner: Person;
  let member: Person;
  let workspaceId: string;
  let topicId: string;

  async function rest<T>(person: Person, method: string, path: string, body?: unknown): Promise<T> {
    const res = await fetch(`${app.origin}${path}`, {
      method,
      headers: { authorization: `Bearer ${person.token}`, 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status}`);
    return (await res.json()) as T;
  }
  const topic_of = async (person: Person) =>
    (await rest<{ topics: Array<{ id: string; name: string; notify_mode: string }> }>(person, 'GET', `/api/workspaces/${workspaceId}/topics`)).topics.find(
      (topic) => topic.id === topicId,
    );

  async function open_app(person: Person, viewport: { width: number; height: number }): Promise<Page> {
    const page = await (await browser.context({ viewport })).newPage();
    page.on('pageerror', (error) => console.error(`[${person.username}]`, error.message));
    await page.goto(`${app.origin}/`);
    await page.getByRole('tab', { name: 'Вход' }).click();
    await page.locator('input[name="email"]').fill(person.email);
    await page.locator('input[name="password"]').fill(person.password);
    await page.getByRole('button', { name: 'Войти', exact: true }).click();
    await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
    return page;
  }

  beforeAll(async () => {
    app = await startAppService({ testMode: true });
    const users = ['wsa_owner', 'wsa_member'].map((username) => ({ username, email: `${username}@example.test`, password: `${username}-pass-1`, verified: true }));
    const seeded = await app.control<{ users: Seeded[] }>('/__test/seed', { users });
    [owner, member] = users.map((user, index) => ({ ...user, ...seeded.users[index] }));
    workspaceId = (await rest<{ workspace: { id: string } }>(owner, 'POST', '/api/workspaces', { name: 'Команда' })).workspace.id;
    await rest(owner, 'POST', `/api/workspaces/${workspaceId}/members`, { username: member.username });
    topicId = (await rest<{ topic: { id: string } }>(owner, 'POST', `/api/workspaces/${workspaceId}/topics`, { name: 'планы' })).topic.id;
    await rest(owner, 'POST', `/api/workspaces/${workspaceId}/topics`, { name: 'доска', topic_type: 'kanban' });
  });
  afterAll(async () => {
    await app?.stop();
  });

  it('a narrow window opens the topics of a workspace, a topic, and steps back; the menu of the member sets the notification mode', async () => {
    const page = await open_app(member, { width: 400, height: 800 });
    await page.getByRole('navigation', { name: 'Основная навигация' }).getByText('ПРОСТРАНСТВА').click();
    await page.locator('.ws-row', { hasText: 'Команда' }).click();

    const screen = page.locator('.workspace-topics-screen');
    await screen.getByText('Подпространства', { exact: true }).waitFor();
    await expect.poll(() => screen.locator('.topic-row .topic-row__name').allTextContents()).toEqual(['general', 'планы', 'доска']);
    // The screen opens nothing by itself.
    expect(await page.locator('.chat-head').count()).toBe(0);

    await screen.locator('.topic-row', { hasText: 'планы' }).click();
    await page.locator('.chat-head__title', { hasText: '#планы' }).waitFor();
    await page.locator('.chat-head').getByText('Команда').waitFor();

    // The member's menu: the notification modes and leaving, nothing a manager does.
    await page.getByRole('button', { name: 'Меню', exact: true }).click();
    const menu = page.getByRole('menu');
    await menu.getByRole('menuitem', { name: 'Уведомления: только @упоминания' }).waitFor();
    expect(await menu.getByRole('menuitem', { name: 'Переименовать тему' }).count()).toBe(0);
    await menu.getByRole('menuitem', { name: 'Покинуть пространство' }).waitFor();
    await menu.getByRole('menuitem', { name: 'Уведомления: только @упоминания' }).click();
    await expect.poll(async () => (await topic_of(member))?.notify_mode).toBe('mentions');
    // The owner's own mode stays as it was.
    expect((await topic_of(owner))?.notify_mode).toBe('all');

    // Back leads to the topics screen, then to the list with the workspaces tab.
    await page.locator('.chat-head').getByRole('button', { name: 'Назад' }).click();
    await screen.locator('.topic-row', { hasText: 'планы' }).waitFor();
    expect(await page.locator('.chat-head').count()).toBe(0);
    await screen.getByRole('button', { name: 'Назад' }).click();
    await page.locator('.ws-row', { hasText: 'Команда' }).waitFor();
    expect(await screen.count()).toBe(0);
    await page.context().close();
  });

  it('the owner renames a topic from its header menu on a wide window; the general topic is refused', async () => {
    const page = await open_app(owner, { width: 1200, height: 800 });
    const dialogs: string[] = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void (dialog.type() === 'prompt' ? dialog.accept('  <b>итоги</b> ') : dialog.dismiss());
    });
    await page.locator('.ws-row', { hasText: 'Команда' }).click();
    const rail = page.locator('.topic-rail');
    // A wide window opens a topic of the chosen workspace by itself.
    await rail.locator('.topic-row[aria-current="true"]').waitFor();
    await rail.locator('.topic-row', { hasText: 'планы' }).click();
    await page.locator('.chat-head__title', { hasText: '#планы' }).waitFor();

    await page.getByRole('button', { name: 'Меню темы' }).click();
    await page.getByRole('menuitem', { name: 'Переименовать тему' }).click();
    await page.locator('.chat-head__title', { hasText: '#<b>итоги</b>' }).waitFor();
    await rail.locator('.topic-row__name', { hasText: '<b>итоги</b>' }).waitFor();
    expect(dialogs).toEqual(['Новое имя подпространства:']);
    await expect.poll(async () => (await topic_of(owner))?.name).toBe('<b>итоги</b>');

    // A mode chosen in the header shows on the rail's row at once.
    await page.getByRole('button', { name: 'Меню темы' }).click();
    await page.getByRole('menuitem', { name: 'Уведомления: выключены' }).click();
    await rail.locator(`.topic-row[data-topic-id="${topicId}"] [title="Уведомления выключены"]`).waitFor();

    // Coming back to the workspace opens the topic last opened there.
    await page.reload();
    await page.locator('.ws-row', { hasText: 'Команда' }).click();
    await page.locator('.chat-head__title', { hasText: '#<b>итоги</b>' }).waitFor();

    // "general" is refused on the error line before anything is asked.
    await rail.locator('.topic-row', { hasText: 'general' }).click();
    await page.locator('.chat-head__title', { hasText: '#general' }).waitFor();
    await page.getByRole('button', { name: 'Меню темы' }).click();
    await page.getByRole('menuitem', { name: 'Удалить тему' }).click();
    await page.getByText('Нельзя удалить тему general').waitFor();
    expect(dialogs).toHaveLength(1);
    await page.context().close();
  });

  it('the wide rail menu renames the workspace for its owner and lets a member leave it; the rail follows the name and role live', async () => {
    const teamId = (await rest<{ workspace: { id: string } }>(owner, 'POST', '/api/workspaces', { name: 'Отдел' })).workspace.id;
    await rest(owner, 'POST', `/api/workspaces/${teamId}/members`, { username: member.username });
    const [ownerPage, memberPage] = await Promise.all([open_app(owner, { width: 1200, height: 800 }), open_app(member, { width: 1200, height: 800 })]);
    const asked: string[] = [];
    ownerPage.on('dialog', (dialog) => void dialog.accept('  Отдел продаж '));
    memberPage.on('dialog', (dialog) => {
      asked.push(dialog.message());
      void dialog.accept();
    });
    const openRail = async (page: Page) => {
      await page.locator('.ws-row', { hasText: 'Отдел' }).click();
      await page.locator('.topic-rail .topic-row[aria-current="true"]').waitFor();
    };
    const openMenu = async (page: Page) => {
      await page.locator('.topic-rail').getByRole('button', { name: 'Меню пространства' }).click();
      return page.getByRole('menu');
    };
    await Promise.all([openRail(ownerPage), openRail(memberPage)]);

    const ownerMenu = await openMenu(ownerPage);
    await ownerMenu.getByRole('menuitem', { name: 'Удалить пространство' }).waitFor();
    expect(await ownerMenu.getByRole('menuitem', { name: 'Покинуть пространство' }).count()).toBe(0);
    await ownerMenu.getByRole('menuitem', { name: 'Переименовать пространство' }).click();
    await ownerPage.locator('.topic-rail__name', { hasText: 'Отдел продаж' }).waitFor();
    await ownerPage.locator('.ws-row', { hasText: 'Отдел продаж' }).waitFor();

    // The member's open rail takes the new name, and the new role's offers, as they happen.
    await memberPage.locator('.topic-rail__name', { hasText: 'Отдел продаж' }).waitFor();
    const memberRail = memberPage.locator('.topic-rail');
    expect(await memberRail.getByRole('button', { name: 'Закрепить подпространство' }).count()).toBe(0);
    await rest(owner, 'PATCH', `/api/workspaces/${teamId}/members/${member.user_id}`, { role: 'admin' });
    await memberRail.getByRole('button', { name: 'Закрепить подпространство' }).first().waitFor();
    const memberMenu = await openMenu(memberPage);
    await memberMenu.getByRole('menuitem', { name: 'Создать подпространство' }).waitFor();
    expect(await memberMenu.getByRole('menuitem', { name: 'Удалить пространство' }).count()).toBe(0);
    await memberMenu.getByRole('menuitem', { name: 'Покинуть пространство' }).click();
    await memberRail.waitFor({ state: 'detached' });
    await memberPage.locator('.ws-row', { hasText: 'Отдел' }).waitFor({ state: 'detached' });
    expect(asked).toEqual(['Покинуть пространство «Отдел продаж»? Вы потеряете доступ к подпространствам и сообщениям.']);
    const left = await rest<{ members: Array<{ user_id: string }> }>(owner, 'GET', `/api/workspaces/${teamId}/members`);
    expect(left.members.map((row) => row.user_id)).toEqual([owner.user_id]);
    await Promise.all([ownerPage.context().close(), memberPage.context().close()]);
  });
});
