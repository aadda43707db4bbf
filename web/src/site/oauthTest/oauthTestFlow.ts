// The test page's round trip through a provider: start from a button, come back to "/test" with a
// code, exchange it and sign up through the service, write a real session, then open "/".
// Outside effects come in through `deps`, so the whole round trip runs in Vitest.
import {
  authorization_url,
  missing_client_id_text,
  parse_flow_core,
  provider_error_text,
  read_provider_callback,
  take_stored_record,
  type FlowStorage,
  type OAuthClients,
  type PendingFlowCore,
  type PkceValues,
} from '../../session/auth/oauth';
import { timeline_line, type OAuthTestAction, type OAuthTestResult } from './oauthTestState';
import { find_test_provider, type TestProvider } from './testProviders';

export const TEST_PENDING_KEY = 'pelmar-test-oauth:pending';
export const TEST_PATH = '/test';
export const OPEN_APP_DELAY_MS = 350;
const ANSWER_EXCERPT = 300;

export const TEST_TEXT = {
  unknownError: 'Неизвестная ошибка.',
  buildFailed: 'Ошибка при построении authorize URL.',
  lostSession: 'Потеряна сессия флоу (pending state отсутствует). Запусти вход заново.',
  stateMismatch: 'State mismatch: callback не прошёл валидацию.',
  unknownProvider: 'Неизвестный провайдер в pending state.',
  exchangeFailed: 'Token exchange упал.',
} as const;

export type SessionWriter = {
  setToken: (token: string) => void;
  setActiveUserId: (userId: string) => void | Promise<void>;
  saveIdentity: (row: { userId: string; username: string; email: string; publicKeyEdB64: string; secretKeyEdB64: string }) => Promise<void>;
};

export type OAuthTestDeps = {
  clients: OAuthClients;
  storage: () => FlowStorage;
  location: { current: () => URL; replace: (address: string) => void; navigate: (url: string) => void };
  fetch: (url: string, init: RequestInit) => Promise<Response>;
  makePkce: () => Promise<PkceValues>;
  session: SessionWriter;
  now: () => Date;
  later: (run: () => void, ms: number) => void;
};

type Dispatch = (action: OAuthTestAction) => void;

function error_text(error: unknown): string {
  return (error instanceof Error ? error.message : String(error ?? '')) || TEST_TEXT.unknownError;
}

function as_object(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** The payload of an id token, shown as the profile when the exchange names none. */
export function id_token_payload(token: unknown): unknown {
  if (typeof token !== 'string') return null;
  const payload = token.split('.')[1];
  if (!payload) return null;
  try {
    const base64 = payload.replace(/-/g, '+').replace(/_/g, '/');
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const value: unknown = JSON.parse(new TextDecoder().decode(bytes));
    return value && typeof value === 'object' ? value : null;
  } catch {
    return null;
  }
}

export function make_oauth_test_flow(deps: OAuthTestDeps, dispatch: Dispatch) {
  const log = (text: string) => dispatch({ type: 'log', line: timeline_line(text, deps.now()) });
  const fail = (error: string, line: string = error) => {
    dispatch({ type: 'fail', error });
    log(line);
  };

  async function post(provider: TestProvider, call: 'exchange' | 'signup', body: unknown): Promise<Record<string, unknown>> {
    const response = await deps.fetch(`/api/oauth/${provider.id}/${call}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${provider.shownName} ${call} ${response.status}: ${text.slice(0, ANSWER_EXCERPT)}`);
    try {
      return as_object(JSON.parse(text));
    } catch {
      return {};
    }
  }

  /** A provider button; the caller ignores it while busy. */
  async function start(providerId: string): Promise<void> {
    const provider = find_test_provider(providerId);
    if (!provider) return;
    const client = deps.clients[provider.id];
    if (!client.clientId) {
      fail(missing_client_id_text(provider));
      return;
    }
    dispatch({ type: 'start', provider: provider.id });
    try {
      const redirectUri = `${deps.location.current().origin}${TEST_PATH}`;
      const pkce = await deps.makePkce();
      const pending: PendingFlowCore = { provider: provider.id, state: pkce.state, codeVerifier: pkce.codeVerifier };
      deps.storage().setItem(TEST_PENDING_KEY, JSON.stringify(pending));
      const url = authorization_url(provider, {
        endpoint: client.authorizeUrl,
        clientId: client.clientId,
        redirectUri,
        state: pkce.state,
        codeChallenge: pkce.codeChallenge,
      });
      log(`Redirect → ${provider.shownName} authorize endpoint.`);
      dispatch({ type: 'redirecting' });
      deps.location.navigate(url);
    } catch (error) {
      fail(error_text(error), TEST_TEXT.buildFailed);
    }
  }

  async function exchange_and_sign_up(provider: TestProvider, pending: PendingFlowCore, code: string): Promise<void> {
    dispatch({ type: 'exchanging', provider: provider.id });
    log(`Callback OK, state проверен. Начинаем token exchange (${provider.shownName}).`);
    try {
      const tokens = await post(provider, 'exchange', {
        code,
        code_verifier: pending.codeVerifier,
        redirect_uri: `${deps.location.current().origin}${TEST_PATH}`,
      });
      const providerToken = typeof tokens.access_token === 'string' ? tokens.access_token : '';
      const signup = await post(provider, 'signup', { access_token: providerToken });
      const token = typeof signup.access_token === 'string' ? signup.access_token : '';
      const userId = typeof signup.user_id === 'string' ? signup.user_id : '';
      if (token) {
        deps.session.setToken(token);
        await deps.session.setActiveUserId(userId);
        await deps.session.saveIdentity({
          userId,
          username: typeof signup.username === 'string' ? signup.username : '',
          email: typeof signup.email === 'string' ? signup.email : '',
          publicKeyEdB64: '',
          secretKeyEdB64: '',
        });
      }
      const profile = tokens.profile && typeof tokens.profile === 'object' ? tokens.profile : id_token_payload(tokens.id_token);
      const result: OAuthTestResult = {
        provider: provider.id,
        hasAccessToken: Boolean(providerToken),
        hasRefreshToken: typeof tokens.refresh_token === 'string' && tokens.refresh_token !== '',
        hasIdToken: typeof tokens.id_token === 'string' && tokens.id_token !== '',
        tokenType: typeof tokens.token_type === 'string' ? tokens.token_type : null,
        expiresIn: typeof tokens.expires_in === 'number' && Number.isFinite(tokens.expires_in) ? tokens.expires_in : null,
        profile: profile ?? null,
        issuedAt: deps.now().toISOString(),
        userId,
        hasServiceToken: Boolean(token),
      };
      log(`${provider.shownName}: OAuth exchange + Quen signup/login успешно завершены.`);
      dispatch({ type: 'signed-in', result });
      deps.later(() => deps.location.navigate('/'), OPEN_APP_DELAY_MS);
    } catch (error) {
      fail(error_text(error), TEST_TEXT.exchangeFailed);
    }
  }

  /** Runs once per page load; does nothing unless the address carries `code` or `error`. */
  async function finish_return(): Promise<void> {
    const callback = read_provider_callback(deps.location.current());
    if (!callback.code && !callback.error) return;
    let pending: PendingFlowCore | null;
    try {
      pending = parse_flow_core(take_stored_record(deps.storage(), TEST_PENDING_KEY));
    } catch {
      // Storage switched off counts as a lost record.
      pending = null;
    }
    try {
      if (callback.error) {
        fail(provider_error_text(callback.error, callback.errorDescription), `Callback: error=${callback.error}`);
        return;
      }
      if (!pending) return fail(TEST_TEXT.lostSession);
      if (!callback.state || callback.state !== pending.state) return fail(TEST_TEXT.stateMismatch);
      const provider = find_test_provider(pending.provider);
      if (!provider) return fail(TEST_TEXT.unknownProvider);
      await exchange_and_sign_up(provider, pending, callback.code);
    } finally {
      deps.location.replace(TEST_PATH);
    }
  }

  return { start, finish_return };
}
