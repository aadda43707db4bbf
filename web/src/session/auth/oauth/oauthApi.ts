// The service's OAuth calls: code exchange, sign-up, and the three hand-off calls. Plain requests
// without retry or time-out: a network failure reaches the message line with the platform's own
// words. A failed answer carries the server's `error` text, else "label (status)".
import { AuthCallError } from '../authApi';
import type { OAuthProviderId } from './providers';

export type OAuthTransport = {
  fetch: (url: string, init: RequestInit) => Promise<Response>;
  url: (path: string) => string;
  /** Adds the client-version header. */
  withVersionHeader: (headers: Record<string, string>) => HeadersInit;
};

export type DesktopHandoff = { id: string; secret: string; expires_at: string };

export type OAuthSession = { access_token: string; user_id: string; email: string; username: string; created: boolean };

export type HandoffConsumeResult = { status: 'pending' } | { status: 'signed-in'; session: OAuthSession };

export const HANDOFF_LABEL = {
  start: 'desktop oauth handoff start failed',
  startInvalid: 'desktop oauth handoff start invalid',
  complete: 'desktop oauth handoff complete failed',
  consume: 'desktop oauth handoff consume failed',
  consumeInvalid: 'desktop oauth handoff consume invalid',
} as const;

const JSON_TYPE = { 'Content-Type': 'application/json' };

async function read_object(response: Response): Promise<Record<string, unknown>> {
  try {
    const value: unknown = await response.json();
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function failure(body: Record<string, unknown>, status: number, label: string): AuthCallError {
  const code = typeof body.error === 'string' && body.error ? body.error : null;
  return new AuthCallError(code ?? `${label} (${status})`, code, status);
}

const is_text = (value: unknown): value is string => typeof value === 'string';

/** The four texts of a session answer, or null when one is missing. */
function read_session(body: Record<string, unknown>): OAuthSession | null {
  const { access_token: token, user_id, email, username } = body;
  if (!is_text(token) || !is_text(user_id) || !is_text(email) || !is_text(username)) return null;
  return { access_token: token, user_id, email, username, created: body.created === true };
}

export function make_oauth_api(transport: OAuthTransport) {
  const post = (path: string, body: unknown, headers: HeadersInit) =>
    transport.fetch(transport.url(path), { method: 'POST', headers, body: JSON.stringify(body) });
  const post_versioned = (path: string, body: unknown) => post(path, body, transport.withVersionHeader({ ...JSON_TYPE }));

  return {
    /** Trades the provider's code for the provider's access token. */
    async exchange(provider: OAuthProviderId, request: { code: string; code_verifier: string; redirect_uri: string }): Promise<string> {
      const label = `${provider} exchange failed`;
      const response = await post_versioned(`/api/oauth/${provider}/exchange`, request);
      const body = await read_object(response);
      if (!response.ok) throw failure(body, response.status, label);
      if (!is_text(body.access_token) || !body.access_token) throw new AuthCallError(`${label} (${response.status})`, null, response.status);
      return body.access_token;
    },

    /** Signs in (or up) with the provider's access token; answers the service's session. */
    async signup(provider: OAuthProviderId, accessToken: string, legalAccepted: unknown): Promise<OAuthSession> {
      const label = `${provider} signup failed`;
      const request: Record<string, unknown> = { access_token: accessToken };
      if (legalAccepted !== null && legalAccepted !== undefined) request.legal_accepted = legalAccepted;
      const response = await post_versioned(`/api/oauth/${provider}/signup`, request);
      const body = await read_object(response);
      if (!response.ok) throw failure(body, response.status, label);
      const session = read_session(body);
      if (!session || !session.access_token) throw new AuthCallError(`${label} (${response.status})`, null, response.status);
      return session;
    },

    async startHandoff(): Promise<DesktopHandoff> {
      // The body is the text "{}" and no version header goes with it.
      const response = await transport.fetch(transport.url('/api/oauth/desktop-handoff/start'), {
        method: 'POST',
        headers: { ...JSON_TYPE },
        body: '{}',
      });
      const body = await read_object(response);
      if (!response.ok) throw failure(body, response.status, HANDOFF_LABEL.start);
      const { id, secret, expires_at } = body;
      if (!is_text(id) || !is_text(secret) || !is_text(expires_at)) {
        throw new AuthCallError(HANDOFF_LABEL.startInvalid, null, response.status);
      }
      return { id, secret, expires_at };
    },

    async completeHandoff(id: string, accessToken: string): Promise<void> {
      const response = await post_versioned('/api/oauth/desktop-handoff/complete', { id, access_token: accessToken });
      if (!response.ok) throw failure(await read_object(response), response.status, HANDOFF_LABEL.complete);
    },

    async consumeHandoff(id: string, secret: string): Promise<HandoffConsumeResult> {
      const response = await post_versioned('/api/oauth/desktop-handoff/consume', { id, secret });
      if (response.status === 202) return { status: 'pending' };
      const body = await read_object(response);
      if (!response.ok) throw failure(body, response.status, HANDOFF_LABEL.consume);
      const session = read_session(body);
      if (!session) throw new AuthCallError(HANDOFF_LABEL.consumeInvalid, null, response.status);
      return { status: 'signed-in', session };
    },
  };
}

export type OAuthApi = ReturnType<typeof make_oauth_api>;
