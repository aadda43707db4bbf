// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../session';
import { choose_active_studio, refresh_studio_catalog } from './refreshStudios';
import { create_studio, delete_studio, list_studios, rename_studio, select_studio } from './studioApi';
import { normalize_studio, studio_summaries, type Studio, type StudioSummary } from './studioRecords';
import { initial_studio_state, studio_reducer, type StudioAction, type StudioState } from './studioState';

const summary = (id: string, created_at: string, is_default = false, name = id): StudioSummary => ({
  id,
  name,
  is_default,
  created_at,
  updated_at: created_at,
});
const studio = (id: string, created_at: string, is_default = false): Studio => ({
  ...summary(id, created_at, is_default),
  owner_user_id: 'u1',
  workspace_id: null,
});

describe('studio records', () => {
  it.each([
    ['a full record', { id: 's1', owner_user_id: 'u1', workspace_id: 'w1', name: 'Арт', is_default: true, created_at: 't1', updated_at: 't2' },
      { id: 's1', owner_user_id: 'u1', workspace_id: 'w1', name: 'Арт', is_default: true, created_at: 't1', updated_at: 't2' }],
    ['numbers as text, empty workspace as null', { id: 7, owner_user_id: 9, workspace_id: '', name: 'x' },
      { id: '7', owner_user_id: '9', workspace_id: null, name: 'x', is_default: false, created_at: '', updated_at: '' }],
    ['wrong types fall back', { id: { $ne: 1 }, name: ['<b>'], is_default: 'true', created_at: 5, workspace_id: {} },
      { id: '', owner_user_id: '', workspace_id: null, name: '', is_default: false, created_at: '', updated_at: '' }],
    ['markup stays text', { id: 's', name: '<img src=x onerror=alert(1)>', is_default: 1 },
      { id: 's', owner_user_id: '', workspace_id: null, name: '<img src=x onerror=alert(1)>', is_default: false, created_at: '', updated_at: '' }],
  ])('reads %s', (_label, raw, expected) => {
    expect(normalize_studio(raw)).toEqual(expected);
  });

  it.each([[null], ['s1'], [[{ id: 's1' }]], [42]])('refuses %j, which is not an object', (raw) => {
    expect(normalize_studio(raw)).toBeNull();
  });

  it.each([
    ['creation times when both read and differ', [studio('b', '2026-01-02T00:00:00.000Z'), studio('a', '2026-01-03T00:00:00.000Z')], ['b', 'a']],
    ['ids on equal times', [studio('b', '2026-01-02T00:00:00.000Z'), studio('a', '2026-01-02T00:00:00.000Z')], ['a', 'b']],
    ['ids when a time does not read', [studio('b', '2026-01-02T00:00:00.000Z'), studio('a', 'вчера')], ['a', 'b']],
    ['ids when times are missing', [studio('s2', ''), studio('s10', ''), studio('s1', '')], ['s1', 's10', 's2']],
  ])('orders the list by %s', (_label, list, ids) => {
    expect(studio_summaries(list).map((item) => item.id)).toEqual(ids);
  });
});

describe('studio reducer', () => {
  const run = (actions: StudioAction[], start: StudioState = initial_studio_state) => actions.reduce(studio_reducer, start);
  const catalog = [summary('a', 't1'), summary('b', 't2', true)];

  it('sets the catalog and the active studio, and a catalog equal to the current one keeps the state', () => {
    const loaded = run([{ type: 'studio-set-catalog', studios: catalog, activeStudioId: 'b' }]);
    expect(loaded).toMatchObject({ studios: catalog, activeStudioId: 'b' });
    expect(studio_reducer(loaded, { type: 'studio-set-catalog', studios: catalog.map((item) => ({ ...item })), activeStudioId: 'b' })).toBe(loaded);
    expect(studio_reducer(loaded, { type: 'studio-set-catalog', studios: [catalog[0], { ...catalog[1], name: 'new' }], activeStudioId: 'b' })).not.toBe(loaded);
    expect(studio_reducer(loaded, { type: 'studio-set-active', studioId: 'a' }).activeStudioId).toBe('a');
  });

  it('reports a failed load, sets the mode, and resets to the start', () => {
    const changed = run([
      { type: 'studio-set-catalog', studios: catalog, activeStudioId: 'a' },
      { type: 'studio-set-mode', studioMode: true },
      { type: 'studio-fetch-error', message: 'studio list (500)' },
    ]);
    expect(changed).toMatchObject({ studioMode: true, loadError: 'studio list (500)', loading: false });
    expect(studio_reducer(changed, { type: 'studio-reset' })).toBe(initial_studio_state);
  });
});

describe('refreshing the studios', () => {
  it.each([
    ['keeps the active one while listed', 'a', [summary('a', 't1'), summary('b', 't2', true)], 'a'],
    ['falls back to the default one', 'gone', [summary('a', 't1'), summary('b', 't2', true)], 'b'],
    ['falls back to the first without a default', null, [summary('a', 't1'), summary('b', 't2')], 'a'],
    ['has none in an empty list', 'a', [], null],
  ])('%s', (_label, current, studios, expected) => {
    expect(choose_active_studio(studios, current)).toBe(expected);
  });

  function deps(list: () => Promise<Studio[]>, start: StudioState = initial_studio_state) {
    let state = start;
    const dispatched: StudioAction[] = [];
    return {
      dispatched,
      state: () => state,
      deps: {
        list,
        getState: () => state,
        dispatch: (action: StudioAction) => {
          dispatched.push(action);
          state = studio_reducer(state, action);
        },
      },
    };
  }

  it('orders the loaded list and keeps an active studio chosen while the load ran', async () => {
    const probe = deps(async () => {
      probe.deps.dispatch({ type: 'studio-set-active', studioId: 'a' });
      return [studio('b', '2026-01-02T00:00:00.000Z', true), studio('a', '2026-01-01T00:00:00.000Z')];
    });
    const result = await refresh_studio_catalog(probe.deps);
    expect(result.studios.map((item) => item.id)).toEqual(['a', 'b']);
    expect(result.activeStudioId).toBe('a');
    expect(probe.state()).toMatchObject({ activeStudioId: 'a', studios: result.studios });
  });

  it.each([
    [false, [{ type: 'studio-fetch-error', message: 'studio list (500)' }]],
    [true, []],
  ])('a failed load with silent %s returns the current catalog', async (silent, expected) => {
    const start = studio_reducer(initial_studio_state, { type: 'studio-set-catalog', studios: [summary('a', 't1')], activeStudioId: 'a' });
    const probe = deps(() => Promise.reject(new Error('studio list (500)')), start);
    await expect(refresh_studio_catalog(probe.deps, { silent })).resolves.toEqual({ studios: start.studios, activeStudioId: 'a' });
    expect(probe.dispatched).toEqual(expected);
  });
});

describe('studio calls', () => {
  type Answer = { status: number; body?: unknown };
  function stub_service(...answers: Answer[]) {
    const sent: { method: string; path: string; body: unknown }[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit = {}) => {
        sent.push({
          method: init.method ?? 'GET',
          path: url.replace(/^[a-z]+:\/\/[^/]+/, ''),
          body: typeof init.body === 'string' ? JSON.parse(init.body) : init.body,
        });
        const answer = answers[Math.min(sent.length - 1, answers.length - 1)];
        return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status });
      }),
    );
    return sent;
  }

  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem(TOKEN_KEY, 'token-1');
  });
  afterEach(() => vi.unstubAllGlobals());

  it('send what the service expects and read its records', async () => {
    const record = { id: 's1', name: 'Арт', is_default: true };
    const sent = stub_service(
      { status: 200, body: { studios: [record, 'junk', null, { id: 's2' }] } },
      { status: 200, body: { studio: record } },
      { status: 200, body: { studio: record } },
      { status: 200, body: { studio: record } },
      { status: 200, body: { ok: true } },
    );
    expect((await list_studios()).map((item) => item.id)).toEqual(['s1', 's2']);
    expect((await create_studio('Арт')).name).toBe('Арт');
    await select_studio('s 1/x');
    await rename_studio('s1', 'Новое');
    await delete_studio('s1');
    expect(sent).toEqual([
      { method: 'GET', path: '/api/studio/studios', body: undefined },
      { method: 'POST', path: '/api/studio/studios', body: { name: 'Арт' } },
      { method: 'POST', path: '/api/studio/studios/s%201%2Fx/select', body: {} },
      { method: 'PATCH', path: '/api/studio/studios/s1', body: { name: 'Новое' } },
      { method: 'DELETE', path: '/api/studio/studios/s1', body: undefined },
    ]);
  });

  it.each([
    ['list', () => list_studios(), 'studio list (404)'],
    ['create', () => create_studio('x'), 'studio create (404)'],
    ['select', () => select_studio('s1'), 'studio select (404)'],
    ['rename', () => rename_studio('s1', 'x'), 'studio patch (404)'],
    ['delete', () => delete_studio('s1'), 'studio delete (404)'],
  ])('%s fails with its label and the status when the answer names no error', async (_label, call, text) => {
    stub_service({ status: 404, body: {} });
    await expect(call()).rejects.toThrow(text);
  });

  it('fail with the service code, "нет studio" without a record, and refuse ".." before any request', async () => {
    stub_service({ status: 409, body: { error: 'TOO_MANY_STUDIOS', message: 'Слишком много студий' } });
    await expect(create_studio('x')).rejects.toThrow('TOO_MANY_STUDIOS');
    stub_service({ status: 200, body: { studio: 'nope' } });
    await expect(rename_studio('s1', 'x')).rejects.toThrow('нет studio');
    const sent = stub_service({ status: 200, body: {} });
    await expect(delete_studio('..')).rejects.toThrow();
    await expect(select_studio('')).rejects.toThrow();
    expect(sent).toEqual([]);
  });

  it('fail with "нет токена" when no token is stored', async () => {
    localStorage.clear();
    const sent = stub_service({ status: 200, body: {} });
    await expect(list_studios()).rejects.toThrow('нет токена');
    expect(sent).toEqual([]);
  });
});
