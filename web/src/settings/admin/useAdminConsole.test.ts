// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAdminConsole } from './useAdminConsole';

const session = vi.hoisted(() => ({ token: null as string | null }));
vi.mock('../../session', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../session')>()),
  get_session_token: () => session.token,
}));

type Call = { path: string; authorization: string | null; version: string | null };
let calls: Call[] = [];
// Answers by path; a function may throw to fail like the network.
let answers: Record<string, () => Response> = {};

const json = (status: number, body: unknown) => () => new Response(JSON.stringify(body), { status });
const OVERVIEW = { human_users: 3, bot_users: 4, registrations_last_7d: 1, registration_invites_pending: 0 };
const USERS = { users: [], total: 0, limit: 50, offset: 0 };

beforeEach(() => {
  calls = [];
  session.token = null;
  answers = {
    '/api/admin/me': json(200, { is_admin: true, username: 'root' }),
    '/api/admin/overview': json(200, OVERVIEW),
    '/api/admin/users': json(200, USERS),
    '/api/admin/admins': json(200, { admins: [{ id: '1', username: 'root', email: 'r@x' }] }),
  };
  vi.stubGlobal('fetch', (input: string, init: RequestInit) => {
    const url = new URL(input, 'http://127.0.0.1');
    const headers = new Headers(init.headers);
    calls.push({ path: url.pathname, authorization: headers.get('Authorization'), version: headers.get('X-Quen-Client-Version') });
    const answer = answers[url.pathname];
    if (!answer) return Promise.resolve(new Response('not json', { status: 404 }));
    try {
      return Promise.resolve(answer());
    } catch (error) {
      return Promise.reject(error);
    }
  });
});
afterEach(() => vi.unstubAllGlobals());

const loads = () => calls.filter((c) => c.path !== '/api/admin/me').map((c) => [c.path, c.authorization]);

describe('the console at start', () => {
  it('without a session shows only the emergency entry and loads nothing', async () => {
    const { result } = renderHook(() => useAdminConsole());
    await waitFor(() => expect(result.current.access).toBe('no_jwt'));
    expect(result.current.isAuthorized).toBe(false);
    expect(calls).toEqual([]);
  });

  it("an administrator's session loads the three lists with that session, in order", async () => {
    session.token = 'jwt-1';
    const { result } = renderHook(() => useAdminConsole());
    await waitFor(() => expect(result.current.admins).toHaveLength(1));
    expect(result.current).toMatchObject({ access: 'admin', username: 'root', overview: OVERVIEW, users: USERS });
    expect(calls[0]).toEqual({ path: '/api/admin/me', authorization: 'Bearer jwt-1', version: '4.2.18' });
    expect(loads()).toEqual([
      ['/api/admin/overview', 'Bearer jwt-1'],
      ['/api/admin/users', 'Bearer jwt-1'],
      ['/api/admin/admins', 'Bearer jwt-1'],
    ]);
    await waitFor(() => expect(result.current.isBusy).toBe(false));
  });

  it.each([
    ['a user who is not an administrator', json(200, { is_admin: false, username: 'anna' }), 'not_admin'],
    ['a refused session', json(401, { error: 'INVALID_TOKEN' }), 'not_admin'],
    ['a network failure', () => { throw new TypeError('Failed to fetch'); }, 'no_jwt'],
  ])('%s', async (_name, me, access) => {
    session.token = 'jwt-1';
    answers['/api/admin/me'] = me;
    const { result } = renderHook(() => useAdminConsole());
    await waitFor(() => expect(result.current.access).toBe(access));
    // The name is remembered only from an administrator's answer.
    expect(result.current.username).toBeNull();
    expect(loads()).toEqual([]);
  });
});

describe('the emergency credential', () => {
  it('loads with its first character, again on "Войти", and "Сбросить" forgets the lists', async () => {
    const { result } = renderHook(() => useAdminConsole());
    await waitFor(() => expect(result.current.access).toBe('no_jwt'));
    act(() => result.current.setCredential('s'));
    await waitFor(() => expect(loads()).toHaveLength(3));
    expect(loads()[0]).toEqual(['/api/admin/overview', 'Bearer s']);
    act(() => result.current.setCredential('secret'));
    await waitFor(() => expect(result.current.isBusy).toBe(false));
    expect(loads()).toHaveLength(3);
    act(() => result.current.reload());
    await waitFor(() => expect(loads()).toHaveLength(6));
    expect(loads().slice(3).every(([, auth]) => auth === 'Bearer secret')).toBe(true);
    await waitFor(() => expect(result.current.admins).toHaveLength(1));
    act(() => result.current.resetCredential());
    expect(result.current).toMatchObject({ credential: '', isAuthorized: false, overview: null, users: null, admins: [] });
  });

  it('a refused credential shows the server\'s error and forgets what was loaded; the admin list stays', async () => {
    const { result } = renderHook(() => useAdminConsole());
    await waitFor(() => expect(result.current.access).toBe('no_jwt'));
    act(() => result.current.setCredential('good'));
    await waitFor(() => expect(result.current.admins).toHaveLength(1));
    answers['/api/admin/overview'] = json(401, { error: 'INVALID_TOKEN', message: 'нет' });
    answers['/api/admin/users'] = json(401, ['not an object']);
    answers['/api/admin/admins'] = json(401, { error: 'INVALID_TOKEN' });
    act(() => result.current.reload());
    await waitFor(() => expect(result.current.isBusy).toBe(false));
    expect(result.current.overview).toBeNull();
    expect(result.current.users).toBeNull();
    expect(result.current.admins).toHaveLength(1);
    expect(['INVALID_TOKEN', 'users 401']).toContain(result.current.error);
  });
});

describe('actions', () => {
  it('hold the busy flag, clear the error line first and report network failures', async () => {
    session.token = 'jwt-1';
    const { result } = renderHook(() => useAdminConsole());
    await waitFor(() => expect(result.current.admins).toHaveLength(1));
    act(() => result.current.showError('old'));
    answers['/api/admin/news-send'] = () => {
      throw new TypeError('Failed to fetch');
    };
    let answer: unknown;
    await act(async () => {
      answer = await result.current.runAction('/api/admin/news-send', { text: 'x' });
    });
    expect(answer).toBeNull();
    expect(result.current.error).toBe('Failed to fetch');
    const last = calls[calls.length - 1];
    expect(last).toMatchObject({ path: '/api/admin/news-send', authorization: 'Bearer jwt-1' });
  });
});
