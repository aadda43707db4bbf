import { describe, expect, it, vi } from 'vitest';
import type { OAuthHost } from '../authEnvironment';
import type { OAuthApi, OAuthSession } from './oauthApi';
import { HANDOFF_POLL_MS, make_oauth_flow, type OAuthFlowDeps } from './oauthFlow';
import { OAUTH_PENDING_KEY, type FlowStorage } from './pendingFlow';

const SESSION: OAuthSession = { access_token: 'SVC', user_id: 'u1', email: 'ann@example.com', username: 'ann', created: true };
const PKCE = { codeVerifier: 'VERIFIER', codeChallenge: 'CHALLENGE', state: 'STATE' };
const T0 = Date.parse('2026-12-16T10:00:00.000Z');

/** A page at `address` with session storage, a fake service and a clock that only sleeps move. */
function setup(address = 'http://127.0.0.1:8787/', options: { desktop?: boolean; clientId?: string } = {}) {
  const items = new Map<string, string>();
  const storage: FlowStorage = {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
  let url = new URL(address);
  let clock = T0;
  const events: string[] = [];
  const api = {
    exchange: vi.fn(async () => {
      events.push('exchange');
      return 'PROVIDER-TOKEN';
    }),
    signup: vi.fn(async () => {
      events.push('signup');
      return SESSION;
    }),
    startHandoff: vi.fn(async () => ({ id: 'HANDOFF-ID', secret: 'SECRET', expires_at: new Date(T0 + 300_000).toISOString() })),
    completeHandoff: vi.fn(async () => void events.push('complete')),
    consumeHandoff: vi.fn(async () => ({ status: 'pending' as const }) as Awaited<ReturnType<OAuthApi['consumeHandoff']>>),
  } satisfies OAuthApi;
  const deps: OAuthFlowDeps = {
    api,
    clients: {
      google: { clientId: options.clientId ?? 'g-client', authorizeUrl: 'http://127.0.0.1:8787/__fake/oauth/google/authorize' },
      yandex: { clientId: 'y-client', authorizeUrl: 'https://oauth.example/authorize' },
    },
    storage: () => storage,
    location: {
      current: () => new URL(url.href),
      replace: vi.fn((next: string) => {
        url = new URL(next, url);
      }),
      navigate: vi.fn(),
    },
    isDesktop: () => options.desktop === true,
    openExternal: vi.fn(async () => {}),
    webOrigin: () => 'http://127.0.0.1:8787',
    makePkce: async () => PKCE,
    handoffCode: async (id) => `CODE-${id}`,
    trackGoal: vi.fn(),
    sleep: vi.fn(async (ms: number) => {
      clock += ms;
    }),
    now: () => clock,
  };
  const host = {
    establishSession: vi.fn(async () => void events.push('session')),
    setMessage: vi.fn(),
    setBoot: vi.fn(),
    resetBoot: vi.fn(),
    hideBoot: vi.fn(),
    setBusy: vi.fn(),
    confirmHandoff: vi.fn(async () => true),
  } satisfies OAuthHost;
  const flow = make_oauth_flow(deps);
  return {
    flow,
    deps,
    api,
    host,
    items,
    events,
    address: () => url.pathname + url.search + url.hash,
    lastMessage: () => host.setMessage.mock.calls.at(-1)?.[0],
    pending: (record: Record<string, unknown>) => items.set(OAUTH_PENDING_KEY, JSON.stringify(record)),
  };
}

const pendingGoogle = { provider: 'google', state: 'STATE', codeVerifier: 'VERIFIER', legalAccepted: null, desktopHandoffId: null };

describe('starting a browser sign-in', () => {
  it('stores the pending record and sends the page to the provider with the page origin as redirect', async () => {
    const t = setup('http://127.0.0.1:8787/some/path?x=1');
    await t.flow.driver.submit('google', { terms: '2026-04-17' }, t.host);
    expect(JSON.parse(t.items.get(OAUTH_PENDING_KEY)!)).toEqual({ ...pendingGoogle, legalAccepted: { terms: '2026-04-17' } });
    const target = new URL(vi.mocked(t.deps.location.navigate).mock.calls[0][0]);
    expect(target.pathname).toBe('/__fake/oauth/google/authorize');
    expect(target.searchParams.get('redirect_uri')).toBe('http://127.0.0.1:8787');
    expect(target.searchParams.get('state')).toBe('STATE');
    expect(target.searchParams.get('code_challenge')).toBe('CHALLENGE');
    expect(target.searchParams.get('client_id')).toBe('g-client');
  });

  it.each([
    ['an unknown provider', 'github', {}, 'Неизвестный OAuth провайдер.'],
    ['a provider without client id', 'google', { clientId: '' }, 'Не задан client id провайдера Google: настройка сборки oauth_google_client_id пуста.'],
  ])('refuses %s before leaving the page', async (_case, provider, options, text) => {
    const t = setup(undefined, options);
    await expect(t.flow.driver.submit(provider, null, t.host)).rejects.toThrow(text);
    expect(t.deps.location.navigate).not.toHaveBeenCalled();
    expect(t.items.size).toBe(0);
  });
});

describe('the provider callback', () => {
  it('exchanges the code, signs up, reports a new account and starts the session; the address is cleaned', async () => {
    const t = setup('http://127.0.0.1:8787/?code=C0DE&state=STATE&scope=email&keep=1#f');
    t.pending({ ...pendingGoogle, legalAccepted: { v: 1 } });
    await t.flow.driver.resume!(t.host);
    expect(t.api.exchange).toHaveBeenCalledWith('google', { code: 'C0DE', code_verifier: 'VERIFIER', redirect_uri: 'http://127.0.0.1:8787' });
    expect(t.api.signup).toHaveBeenCalledWith('google', 'PROVIDER-TOKEN', { v: 1 });
    expect(t.deps.trackGoal).toHaveBeenCalledWith('signup-success', { method: 'google' });
    expect(t.host.establishSession).toHaveBeenCalledWith({ userId: 'u1', username: 'ann', email: 'ann@example.com', token: 'SVC' });
    expect(t.host.setBoot).toHaveBeenCalledWith('vault', 'active', 'oauth google');
    expect(t.host.setBusy.mock.calls).toEqual([['google'], [null]]);
    expect(t.api.completeHandoff).not.toHaveBeenCalled();
    expect(t.address()).toBe('/?keep=1#f');
    expect(t.items.has(OAUTH_PENDING_KEY)).toBe(false);
  });

  it('reports no goal for an account that existed', async () => {
    const t = setup('http://127.0.0.1:8787/?code=C&state=STATE');
    t.pending(pendingGoogle);
    t.api.signup.mockResolvedValueOnce({ ...SESSION, created: false });
    await t.flow.driver.resume!(t.host);
    expect(t.deps.trackGoal).not.toHaveBeenCalled();
    expect(t.host.establishSession).toHaveBeenCalled();
  });

  it.each([
    ['a provider error with a description', '?error=access_denied&error_description=%D0%9E%D1%82%D0%BA%D0%B0%D0%B7&state=STATE', pendingGoogle, 'Провайдер вернул ошибку: access_denied — Отказ'],
    ['a provider error alone', '?error=server_error', pendingGoogle, 'Провайдер вернул ошибку: server_error'],
    ['no pending record (a fresh tab)', '?code=C&state=STATE', null, 'Потеряна OAuth-сессия. Запустите вход снова.'],
    ['another state', '?code=C&state=OTHER', pendingGoogle, 'OAuth state mismatch. Запустите вход снова.'],
    ['no state at all', '?code=C', pendingGoogle, 'OAuth state mismatch. Запустите вход снова.'],
    ['markup in the error', '?error=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E', pendingGoogle, 'Провайдер вернул ошибку: <img src=x onerror=alert(1)>'],
  ])('ends on %s with its text, no call and a clean address', async (_case, query, pending, text) => {
    const t = setup(`http://127.0.0.1:8787/${query}`);
    if (pending) t.pending(pending);
    await t.flow.driver.resume!(t.host);
    expect(t.lastMessage()).toBe(text);
    expect(t.api.exchange).not.toHaveBeenCalled();
    expect(t.host.establishSession).not.toHaveBeenCalled();
    expect(t.host.setBusy).toHaveBeenLastCalledWith(null);
    expect(t.address()).toBe('/');
    expect(t.items.has(OAUTH_PENDING_KEY)).toBe(false);
  });

  it('shows a failed exchange on the message line and the vault item, hides the overlay and starts no session', async () => {
    const t = setup('http://127.0.0.1:8787/?code=USED&state=STATE');
    t.pending(pendingGoogle);
    t.api.exchange.mockRejectedValueOnce(new Error('INVALID_GRANT'));
    await t.flow.driver.resume!(t.host);
    expect(t.lastMessage()).toBe('INVALID_GRANT');
    expect(t.host.setBoot).toHaveBeenLastCalledWith('vault', 'error', 'INVALID_GRANT');
    expect(t.host.hideBoot).toHaveBeenCalled();
    expect(t.host.establishSession).not.toHaveBeenCalled();
    expect(t.address()).toBe('/');
  });

  it('only cleans an address with OAuth parameters but neither code nor error', async () => {
    const t = setup('http://127.0.0.1:8787/?state=S&iss=x&keep=1');
    await t.flow.driver.resume!(t.host);
    expect(t.address()).toBe('/?keep=1');
    expect(t.host.setMessage).not.toHaveBeenCalled();
    const untouched = setup('http://127.0.0.1:8787/?keep=1');
    await untouched.flow.driver.resume!(untouched.host);
    expect(untouched.deps.location.replace).not.toHaveBeenCalled();
  });
});

describe('the browser side of a desktop hand-off', () => {
  it('starts the provider flow for a hand-off link, carrying the hand-off id', async () => {
    const t = setup('http://127.0.0.1:8787/?desktopOAuth=yandex&desktopHandoff=HANDOFF-ID');
    await t.flow.driver.resume!(t.host);
    expect(t.lastMessage()).toBe('Открываем вход в браузере. После завершения можно вернуться в приложение.');
    expect(JSON.parse(t.items.get(OAUTH_PENDING_KEY)!)).toMatchObject({ provider: 'yandex', desktopHandoffId: 'HANDOFF-ID', legalAccepted: null });
    expect(new URL(vi.mocked(t.deps.location.navigate).mock.calls[0][0]).origin).toBe('https://oauth.example');
  });

  it.each([
    ['an unknown provider', '?desktopOAuth=javascript:alert(1)&desktopHandoff=H'],
    ['an empty hand-off id', '?desktopOAuth=google&desktopHandoff='],
  ])('ignores a link with %s and cleans the address', async (_case, query) => {
    const t = setup(`http://127.0.0.1:8787/${query}`);
    await t.flow.driver.resume!(t.host);
    expect(t.deps.location.navigate).not.toHaveBeenCalled();
    expect(t.address()).toBe('/');
  });

  it('completes the hand-off after the person confirms the code, before its own session starts', async () => {
    const t = setup('http://127.0.0.1:8787/?code=C&state=STATE');
    t.pending({ ...pendingGoogle, desktopHandoffId: 'HANDOFF-ID' });
    await t.flow.driver.resume!(t.host);
    expect(t.host.confirmHandoff).toHaveBeenCalledWith('CODE-HANDOFF-ID');
    expect(t.api.completeHandoff).toHaveBeenCalledWith('HANDOFF-ID', 'SVC');
    expect(t.events).toEqual(['exchange', 'signup', 'complete', 'session']);
    expect(t.host.setMessage).toHaveBeenCalledWith('Вход выполнен. Можно вернуться в приложение.');
  });

  it('hands nothing over when the person cancels, and still signs this page in', async () => {
    const t = setup('http://127.0.0.1:8787/?code=C&state=STATE');
    t.pending({ ...pendingGoogle, desktopHandoffId: 'HANDOFF-ID' });
    t.host.confirmHandoff.mockResolvedValueOnce(false);
    await t.flow.driver.resume!(t.host);
    expect(t.api.completeHandoff).not.toHaveBeenCalled();
    expect(t.events).toEqual(['exchange', 'signup', 'session']);
  });
});

describe('the desktop side of a hand-off', () => {
  it('shows the code, opens the hand-off on the web origin and signs in when the browser completes it', async () => {
    const t = setup('zev://desktop.localhost/', { desktop: true });
    t.api.consumeHandoff
      .mockResolvedValueOnce({ status: 'pending' })
      .mockResolvedValueOnce({ status: 'pending' })
      .mockResolvedValueOnce({ status: 'signed-in', session: { ...SESSION, access_token: 'FRESH' } });
    await t.flow.driver.submit('yandex', null, t.host);
    expect(t.host.setMessage).toHaveBeenCalledWith('Код подтверждения: CODE-HANDOFF-ID');
    expect(t.deps.openExternal).toHaveBeenCalledWith('http://127.0.0.1:8787/?desktopOAuth=yandex&desktopHandoff=HANDOFF-ID');
    expect(t.api.consumeHandoff).toHaveBeenCalledTimes(3);
    expect(t.api.consumeHandoff).toHaveBeenCalledWith('HANDOFF-ID', 'SECRET');
    expect(vi.mocked(t.deps.sleep).mock.calls.every(([ms]) => ms === HANDOFF_POLL_MS)).toBe(true);
    expect(t.host.establishSession).toHaveBeenCalledWith({ userId: 'u1', username: 'ann', email: 'ann@example.com', token: 'FRESH' });
    expect(t.lastMessage()).toBe('');
    expect(t.host.setBoot).toHaveBeenCalledWith('vault', 'active', 'desktop oauth');
    expect(t.deps.location.navigate).not.toHaveBeenCalled();
  });

  it('gives up at the hand-off expiry with the specified text', async () => {
    const t = setup('zev://desktop.localhost/', { desktop: true });
    await expect(t.flow.driver.submit('google', null, t.host)).rejects.toThrow(
      'Не дождались завершения входа. Проверьте браузер или попробуйте пароль.',
    );
    // 300 s of polling every 1.5 s.
    expect(t.api.consumeHandoff).toHaveBeenCalledTimes(200);
    expect(t.host.establishSession).not.toHaveBeenCalled();
  });

  it('polls five minutes when the expiry does not parse', async () => {
    const t = setup('zev://desktop.localhost/', { desktop: true });
    t.api.startHandoff.mockResolvedValueOnce({ id: 'I', secret: 'S', expires_at: 'soon' });
    await expect(t.flow.driver.submit('google', null, t.host)).rejects.toThrow('Не дождались');
    expect(t.api.consumeHandoff).toHaveBeenCalledTimes(200);
  });

  it('ends at once on a consume answer that is neither 202 nor a session', async () => {
    const t = setup('zev://desktop.localhost/', { desktop: true });
    t.api.consumeHandoff.mockResolvedValueOnce({ status: 'pending' }).mockRejectedValueOnce(new Error('HANDOFF_EXPIRED'));
    await expect(t.flow.driver.submit('google', null, t.host)).rejects.toThrow('HANDOFF_EXPIRED');
    expect(t.api.consumeHandoff).toHaveBeenCalledTimes(2);
  });

  it('ends when the system browser cannot be opened', async () => {
    const t = setup('zev://desktop.localhost/', { desktop: true });
    vi.mocked(t.deps.openExternal).mockRejectedValueOnce(new Error('the system could not open the url'));
    await expect(t.flow.driver.submit('google', null, t.host)).rejects.toThrow('the system could not open the url');
    expect(t.api.consumeHandoff).not.toHaveBeenCalled();
  });
});
