// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../session';
import { pin_entity } from './pins/pinsApi';
import {
  create_topic,
  fetch_topic_messages_by_id,
  list_topics,
  mark_topic_read,
  new_topic_body,
  search_workspace_messages,
  update_topic,
} from './topicApi';
import {
  create_workspace,
  list_members,
  list_workspaces,
  pay_for_plan,
  remove_member,
  update_workspace,
  add_member,
} from './workspaceApi';
import { read_workspace_list_cache } from './workspaceListCache';

type Answer = { status: number; body?: unknown; text?: string };
type Sent = { method: string; path: string; query: URLSearchParams; headers: Headers; body: unknown };

function stub_service(...answers: Answer[]) {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const parsed = new URL(url, 'http://page.test');
      sent.push({
        method: init.method ?? 'GET',
        // Kept as sent: the path must arrive with its ids still encoded.
        path: url.replace(/^[a-z]+:\/\/[^/]+/, '').split('?')[0],
        query: parsed.searchParams,
        headers: new Headers(init.headers),
        body: typeof init.body === 'string' ? JSON.parse(init.body) : init.body,
      });
      const answer = answers[Math.min(sent.length - 1, answers.length - 1)] ?? { status: 200, body: {} };
      if (answer.status === 204) return new Response(null, { status: 204 });
      return new Response(answer.text ?? JSON.stringify(answer.body ?? {}), { status: answer.status });
    }),
  );
  return sent;
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(TOKEN_KEY, 'token-1');
});
afterEach(() => vi.unstubAllGlobals());

describe('every call', () => {
  it('fails with "нет токена" before any request when no token is stored', async () => {
    localStorage.clear();
    const sent = stub_service({ status: 200 });
    await expect(list_workspaces()).rejects.toThrow('нет токена');
    expect(sent).toHaveLength(0);
  });

  it('sends the bearer token and JSON', async () => {
    const sent = stub_service({ status: 200, body: { workspace: { id: 'w', name: 'n', created_at: 5 } } });
    await create_workspace('n');
    expect(sent[0].headers.get('Authorization')).toBe('Bearer token-1');
    expect(sent[0].headers.get('Content-Type')).toBe('application/json');
    expect(sent[0]).toMatchObject({ method: 'POST', path: '/api/workspaces', body: { name: 'n' } });
  });

  it.each([
    ['a/b', '/api/workspaces/a%2Fb/members'],
    ['x?y#z', '/api/workspaces/x%3Fy%23z/members'],
    ['..%2F', '/api/workspaces/..%252F/members'],
  ])('puts the id %s into one path segment', async (id, path) => {
    const sent = stub_service({ status: 200, body: { members: [] } });
    await list_members(id);
    expect(sent[0].path).toBe(path);
  });

  it.each(['..', '.', ''])('refuses the id %o as unknown, without a request', async (id) => {
    const sent = stub_service({ status: 200 });
    await expect(list_members(id)).rejects.toThrow('Нет доступа.');
    await expect(update_topic('w', id, { name: 'x' })).rejects.toThrow('Нет доступа.');
    expect(sent).toHaveLength(0);
  });
});

describe('failure texts', () => {
  it.each<[string, Answer, string]>([
    ['a mapped code', { status: 403, body: { error: 'FORBIDDEN_ADMIN' } }, 'Недостаточно прав для этого действия.'],
    ['a private topic or another workspace', { status: 404, body: { error: 'NOT_FOUND' } }, 'Нет доступа.'],
    ['an unmapped code', { status: 409, body: { error: 'ALREADY_MEMBER' } }, 'ALREADY_MEMBER'],
    ['no code', { status: 400, text: '<html>bad request</html>' }, 'участники (400)'],
    ['a message the call does not prefer', { status: 403, body: { error: 'NOT_MEMBER', message: 'ignored' } }, 'Нет доступа.'],
  ])('for %s', async (_name, answer, text) => {
    stub_service(answer);
    await expect(list_members('w')).rejects.toThrow(text);
  });

  it('prefers the server message on the calls that show it', async () => {
    stub_service({ status: 404, body: { error: 'USER_NOT_FOUND', message: 'Пользователь не найден' } });
    await expect(add_member('w', ' Anna ')).rejects.toThrow('Пользователь не найден');
  });

  it('reads the mark-read refusal as it stands', async () => {
    stub_service({ status: 403, body: { error: 'NOT_MEMBER' } }, { status: 500, body: {} });
    await expect(mark_topic_read('w', 't')).rejects.toThrow(/^NOT_MEMBER$/);
    await expect(mark_topic_read('w', 't')).rejects.toThrow('mark read (500)');
  });

  it('fails with "некорректный ответ сервера" when the record is missing', async () => {
    stub_service({ status: 200, body: { workspace: 'nope' } });
    await expect(create_workspace('n')).rejects.toThrow('некорректный ответ сервера');
  });
});

describe('workspace calls', () => {
  it('keeps the loaded list in the cache, appends a created workspace, and clears it when a load fails', async () => {
    stub_service(
      { status: 200, body: { workspaces: [{ id: 'w1', name: 'one' }, { id: 7 }, null] } },
      { status: 200, body: { workspace: { id: 'w2', name: 'two', created_at: 42, joined_at: 99 } } },
      { status: 401, body: { error: 'INVALID_TOKEN' } },
    );
    await list_workspaces();
    const created = await create_workspace('two');
    expect(created.joined_at).toBe(42);
    expect(read_workspace_list_cache()).toMatchObject({ has_loaded: true, workspaces: [{ id: 'w1' }, { id: 'w2' }] });
    await expect(list_workspaces()).rejects.toThrow('Сессия истекла. Войдите снова.');
    expect(read_workspace_list_cache()).toEqual({ workspaces: [], has_loaded: false });
  });

  it('refuses an empty change before any request', async () => {
    const sent = stub_service({ status: 200 });
    await expect(update_workspace('w', {})).rejects.toThrow('пустой PATCH');
    await expect(update_topic('w', 't', {})).rejects.toThrow('пустой PATCH темы');
    expect(sent).toHaveLength(0);
  });

  it('takes a 204 without a body as a removal', async () => {
    const sent = stub_service({ status: 204 });
    await expect(remove_member('w', 'u')).resolves.toBeUndefined();
    expect(sent[0]).toMatchObject({ method: 'DELETE', path: '/api/workspaces/w/members/u' });
  });

  it('sends the typed user name trimmed and lower-cased', async () => {
    const sent = stub_service({ status: 200, body: { member: { user_id: 'u', username: 'anna', role: 'member' } } });
    await add_member('w', '  Anna_K ');
    await add_member('w', 'bob', 'admin');
    expect(sent.map((call) => call.body)).toEqual([{ username: 'anna_k' }, { username: 'bob', role: 'admin' }]);
  });

  it.each(['javascript:alert(1)', 'data:text/html,<script>x</script>', '//evil.example/pay', 42])(
    'accepts no payment link %o',
    async (link) => {
      stub_service({ status: 200, body: { payment: { amount_minor: 99000, nspk_link: link } } });
      await expect(pay_for_plan('w', 'team')).rejects.toThrow('некорректный ответ сервера');
    },
  );

  it('hands out an https payment link with its amount', async () => {
    stub_service({ status: 200, body: { payment: { amount_minor: 99000, nspk_link: 'https://qr.nspk.example/x' } } });
    await expect(pay_for_plan('w', 'team')).resolves.toEqual({ amount_minor: 99000, nspk_link: 'https://qr.nspk.example/x' });
  });
});

describe('topic calls', () => {
  it.each([
    ['a public chat', { name: 'a' }, { name: 'a' }],
    ['a kanban topic', { name: 'a', topic_type: 'kanban' as const }, { name: 'a', topic_type: 'kanban' }],
    ['a chat type is not sent', { name: 'a', topic_type: 'chat' as const }, { name: 'a' }],
    ['a private topic without members', { name: 'a', topic_visibility: 'private' as const, allowed_user_ids: [] }, { name: 'a', topic_visibility: 'private' }],
    [
      'a private topic with members',
      { name: 'a', topic_visibility: 'private' as const, allowed_user_ids: ['u'], ai_allowed: false },
      { name: 'a', topic_visibility: 'private', allowed_user_ids: ['u'], ai_allowed: false },
    ],
    ['members of a public topic are not sent', { name: 'a', topic_visibility: 'public' as const, allowed_user_ids: ['u'] }, { name: 'a' }],
  ])('creates %s', (_name, topic, body) => {
    expect(new_topic_body(topic)).toEqual(body);
  });

  it('reads a created topic through the topic rules', async () => {
    stub_service({ status: 200, body: { topic: { id: 't', name: 'x', topic_visibility: 'private', color_variant: 'neon' } } });
    const { workspace_id, topic } = await create_topic('w', { name: 'x' });
    expect(workspace_id).toBe('w');
    expect(topic).toMatchObject({ topic_type: 'chat', color_variant: null, ai_allowed: false, notify_mode: 'all' });
  });

  it.each([
    ['a private topic is hidden from the AI', 'private', undefined, false],
    ['a public one is visible', 'public', undefined, true],
    ['the answer’s own visibility counts', 'public', 'private', false],
  ] as const)('without ai_allowed in the answer: %s', async (_name, known, answered, allowed) => {
    stub_service({ status: 200, body: { topic: { id: 't', name: 'n', topic_visibility: answered } } });
    await expect(update_topic('w', 't', { name: 'n' }, known)).resolves.toMatchObject({ ai_allowed: allowed });
  });

  it('pages with limit and cursor, and without a limit offers no paging keys', async () => {
    const sent = stub_service({ status: 200, body: { topics: [], has_more: true, next_cursor: 'c2' } });
    expect(await list_topics('w', { limit: 50, cursor: 'c1' })).toMatchObject({ has_more: true, next_cursor: 'c2' });
    expect(await list_topics('w')).not.toHaveProperty('has_more');
    expect(Object.fromEntries(sent[0].query)).toEqual({ limit: '50', cursor: 'c1' });
  });

  it('asks nothing for no ids, and joins ids with commas', async () => {
    const sent = stub_service({ status: 200, body: { messages: [{ id: 'm1' }, 'junk'] } });
    expect(await fetch_topic_messages_by_id('w', 't', [])).toEqual({ workspace_id: 'w', topic_id: 't', messages: [] });
    expect((await fetch_topic_messages_by_id('w', 't', ['a', 'b'])).messages).toEqual([{ id: 'm1' }]);
    expect(sent).toHaveLength(1);
    expect(sent[0].query.get('ids')).toBe('a,b');
  });

  it('sends a search text with markup and separators as one query value', async () => {
    const sent = stub_service({ status: 200, body: { messages: [{ id: 'm', topic_type: 'documentation', board_id: 'b' }] } });
    const page = await search_workspace_messages('w', { q: '<b>&topic_id=x' });
    expect(sent[0].query.get('q')).toBe('<b>&topic_id=x');
    expect(sent[0].query.get('topic_id')).toBeNull();
    expect(page).toMatchObject({ query: '<b>&topic_id=x', messages: [{ id: 'm', board_id: null }], has_more: false });
  });
});

describe('pin calls', () => {
  it.each([
    ['under pin', { pin: { entity_type: 'contact', entity_id: 'u', pinned_at: 7 } }, 7],
    ['as the answer itself', { entity_type: 'contact', entity_id: 'u', pinned_at: 8 }, 8],
    ['without a time', {}, null],
  ])('reads the pin %s', async (_name, body, pinnedAt) => {
    stub_service({ status: 200, body });
    await expect(pin_entity('contact', 'u')).resolves.toEqual({ pinned_at: pinnedAt });
  });
});
