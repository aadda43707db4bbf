// Workspaces in Chromium against the local service, users side by side: the owner builds a
// workspace with topics of every type and private ones, invites, changes roles and pins; the
// member sees it arrive live, is refused owner-only calls made directly, and another member never
// sees the private topic it is not allowed in. Personal pins, notification modes and the
// favourite workspace (saved, then rolled back when the service refuses) run through the
// client's own providers.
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
