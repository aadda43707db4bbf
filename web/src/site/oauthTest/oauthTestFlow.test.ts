import { describe, expect, it, vi } from 'vitest';
import type { FlowStorage } from '../../session/auth/oauth';
import { id_token_payload, make_oauth_test_flow, OPEN_APP_DELAY_MS, TEST_PENDING_KEY, type OAuthTestDeps } from './oauthTestFlow';
import { initial_oauth_test_state, oauth_test_reducer, TIMELINE_LIMIT, type OAuthTestAction, type OAuthTestState } from './oauthTestState';

const b64url = (value: unknown) => Buffer.from(JSON.stringify(value)).toString('base64url');

type Answer = { status: number; body: unknown };

/** The page at `address` over a fake service; the state runs through the real reducer. */
function setup(address: string, answers: Partial<Record<'exchange' | 'signup', Answer>> = {}, clientId = 'g-client') {
  const items = new Map<string, string>();
  const storage: FlowStorage = {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
  let url = new URL(address);
  let state: OAuthTestState = initial_oauth_test_state;
  const dispatch = (action: OAuthTestAction) => {
    state = oauth_test_reducer(state, action);
  };
  const fetch = vi.fn(async (path: string, _init: RequestInit) => {
    const call = path.endsWith('/exchange') ? 'exchange' : 'signup';
    const answer = answers[call] ?? { status: 200, body: call === 'exchange' ? { access_token: 'PT' } : { access_token: 'SVC', user_id: 'u1', username: 'ann', email: 'a@b.c' } };
    return new Response(typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body), { status: answer.status });
  });
  const later = vi.fn();
  const deps: OAuthTestDeps = {
    clients: {
      google: { clientId, authorizeUrl: 'http://127.0.0.1:8787/__fake/oauth/google/authorize' },
      yandex: { clientId: 'y-client', authorizeUrl: 'http://127.0.0.1:8787/__fake/oauth/yandex/authorize' },
    },
    storage: () => storage,
    location: {
      current: () => new URL(url.href),
      replace: (next) => {
        url = new URL(next, url);
      },
      navigate: vi.fn(),
    },
    fetch,
    makePkce: async () => ({ codeVerifier: 'VERIFIER', codeChallenge: 'CHALLENGE', state: 'STATE' }),
    session: { setToken: vi.fn(), setActiveUserId: vi.fn(), saveIdentity: vi.fn(async () => {}) },
    now: () => new Date('2026-12-16T10:00:00.000Z'),
    later,
  };
  const flow = make_oauth_test_flow(deps, dispatch);
  return {
    flow,
    deps,
    fetch,
    items,
    later,
    state: () => state,
    address: () => url.pathname + url.search,
    pending: (record: unknown) => items.set(TEST_PENDING_KEY, JSON.stringify(record)),
  };
}

const PENDING = { provider: 'google', state: 'STATE', codeVerifier: 'VERIFIER' };

describe('OAuth test page: start', () => {
  it('stores the pending record and sends the page to the provider with "/test" as redirect', async () => {
    const t = setup('http://127.0.0.1:8787/test');
    await t.flow.start('google');
    expect(JSON.parse(t.items.get(TEST_PENDING_KEY)!)).toEqual(PENDING);
    const target = new URL(vi.mocked(t.deps.location.navigate).mock.calls[0][0]);
    expect(target.searchParams.get('redirect_uri')).toBe('http://127.0.0.1:8787/test');
    expect(target.searchParams.get('code_challenge_method')).toBe('S256');
    expect(t.state()).toMatchObject({ stage: 'redirecting', isBusy: true, provider: 'google' });
    expect(t.state().timeline[0]).toMatch(/^\[\d\d:\d\d:\d\d\] Redirect → Google authorize endpoint\.$/);
  });

  it('fails without a client id and stays idle otherwise', async () => {
    const t = setup('http://127.0.0.1:8787/test', {}, '');
    await t.flow.start('google');
    expect(t.state()).toMatchObject({ stage: 'failed', isBusy: false });
    expect(t.state().error).toContain('oauth_google_client_id');
    expect(t.deps.location.navigate).not.toHaveBeenCalled();
  });

  it('reports a request that cannot be built', async () => {
    const t = setup('http://127.0.0.1:8787/test');
    t.deps.makePkce = async () => Promise.reject(new Error('crypto.subtle недоступен'));
    await t.flow.start('yandex');
    expect(t.state()).toMatchObject({ stage: 'failed', error: 'crypto.subtle недоступен', isBusy: false });
    expect(t.state().timeline[0]).toContain('Ошибка при построении authorize URL.');
  });
});

describe('OAuth test page: return from the provider', () => {
  it('exchanges, signs up, writes a key-less session, shows the result and opens "/" 350 ms later', async () => {
    const idToken = `h.${b64url({ sub: '42', email: 'a@b.c' })}.s`;
    const t = setup('http://127.0.0.1:8787/test?code=C0DE&state=STATE', {
      exchange: { status: 200, body: { access_token: 'PT', token_type: 'Bearer', expires_in: 3600, refresh_token: null, id_token: idToken } },
    });
    t.pending(PENDING);
    await t.flow.finish_return();
    expect(JSON.parse(t.fetch.mock.calls[0][1].body as string)).toEqual({ code: 'C0DE', code_verifier: 'VERIFIER', redirect_uri: 'http://127.0.0.1:8787/test' });
    expect(t.fetch.mock.calls[0][1].headers).toEqual({ 'Content-Type': 'application/json' });
    expect(JSON.parse(t.fetch.mock.calls[1][1].body as string)).toEqual({ access_token: 'PT' });
    expect(t.deps.session.setToken).toHaveBeenCalledWith('SVC');
    expect(t.deps.session.setActiveUserId).toHaveBeenCalledWith('u1');
    expect(t.deps.session.saveIdentity).toHaveBeenCalledWith({ userId: 'u1', username: 'ann', email: 'a@b.c', publicKeyEdB64: '', secretKeyEdB64: '' });
    expect(t.state().result).toEqual({
      provider: 'google',
      hasAccessToken: true,
      hasRefreshToken: false,
      hasIdToken: true,
      tokenType: 'Bearer',
      expiresIn: 3600,
      profile: { sub: '42', email: 'a@b.c' },
      issuedAt: '2026-12-16T10:00:00.000Z',
      userId: 'u1',
      hasServiceToken: true,
    });
    expect(t.state()).toMatchObject({ stage: 'signed_in', isBusy: false });
    expect(t.address()).toBe('/test');
    expect(t.later).toHaveBeenCalledWith(expect.any(Function), OPEN_APP_DELAY_MS);
    t.later.mock.calls[0][0]();
    expect(t.deps.location.navigate).toHaveBeenCalledWith('/');
  });

  it.each([
    ['a provider error', '?error=access_denied&error_description=нет&state=STATE', PENDING, 'Провайдер вернул ошибку: access_denied — нет', 'Callback: error=access_denied'],
    ['no pending record', '?code=C&state=STATE', null, 'Потеряна сессия флоу (pending state отсутствует). Запусти вход заново.', null],
    ['a pending record of another provider', '?code=C&state=STATE', { ...PENDING, provider: 'vk' }, 'Потеряна сессия флоу (pending state отсутствует). Запусти вход заново.', null],
    ['another state', '?code=C&state=OTHER', PENDING, 'State mismatch: callback не прошёл валидацию.', null],
    ['no state', '?code=C', PENDING, 'State mismatch: callback не прошёл валидацию.', null],
  ])('refuses %s before any request and leaves the address at "/test"', async (_case, query, pending, error, line) => {
    const t = setup(`http://127.0.0.1:8787/test${query}`);
    if (pending) t.pending(pending);
    await t.flow.finish_return();
    expect(t.state()).toMatchObject({ stage: 'failed', error, isBusy: false });
    if (line) expect(t.state().timeline[0]).toContain(line);
    expect(t.fetch).not.toHaveBeenCalled();
    expect(t.address()).toBe('/test');
    expect(t.items.has(TEST_PENDING_KEY)).toBe(false);
  });

  it('shows the first 300 characters of a failed answer', async () => {
    const t = setup('http://127.0.0.1:8787/test?code=C&state=STATE', { exchange: { status: 400, body: 'x'.repeat(1000) } });
    t.pending(PENDING);
    await t.flow.finish_return();
    expect(t.state().error).toBe(`Google exchange 400: ${'x'.repeat(300)}`);
    expect(t.state().timeline[0]).toContain('Token exchange упал.');
    expect(t.deps.session.setToken).not.toHaveBeenCalled();
  });

  it('does nothing on a plain visit', async () => {
    const t = setup('http://127.0.0.1:8787/test?utm=1');
    await t.flow.finish_return();
    expect(t.state()).toBe(initial_oauth_test_state);
    expect(t.address()).toBe('/test?utm=1');
  });
});

describe('OAuth test page state', () => {
  it('keeps the twelve newest timeline lines, newest first', () => {
    let state = initial_oauth_test_state;
    for (let i = 1; i <= 15; i++) state = oauth_test_reducer(state, { type: 'log', line: `line ${i}` });
    expect(state.timeline).toHaveLength(TIMELINE_LIMIT);
    expect(state.timeline[0]).toBe('line 15');
    expect(state.timeline.at(-1)).toBe('line 4');
  });

  it('clears the previous error, result and timeline on a new start', () => {
    const failed: OAuthTestState = { ...initial_oauth_test_state, stage: 'failed', error: 'x', timeline: ['a'], isBusy: false };
    expect(oauth_test_reducer(failed, { type: 'start', provider: 'yandex' })).toEqual({
      stage: 'building_request',
      provider: 'yandex',
      timeline: [],
      result: null,
      error: '',
      isBusy: true,
    });
  });
});

describe('id token payload', () => {
  it.each([
    ['a JWT-shaped token', `a.${b64url({ name: 'Аня' })}.c`, { name: 'Аня' }],
    ['no payload part', 'abc', null],
    ['a payload that is not JSON', 'a.!!!.c', null],
    ['a payload that is a bare number', `a.${b64url(5)}.c`, null],
    ['not a text', 42, null],
  ])('reads %s', (_case, token, expected) => {
    expect(id_token_payload(token)).toEqual(expected);
  });
});
