// The REST calls of sign-in, registration, verification, password reset and rename. They take
// their transport as arguments, so the provider's tests can run them against a fake and the app
// wires them to the session's request functions.
import { AUTH_CALL_LABEL } from './authTexts';

/** A failed sign-in call: `message` is the server's `error` text, else "label (status)". */
export class AuthCallError extends Error {
  readonly code: string | null;
  readonly status: number;
  constructor(message: string, code: string | null, status: number) {
    super(message);
    this.name = 'AuthCallError';
    this.code = code;
    this.status = status;
  }
}

export type LoginResult = { token: string; user_id: string; username: string; public_key_ed?: string };
export type RegisterRequest = {
  email: string;
  password: string;
  username: string;
  registration_invite_token?: string;
  invite_code?: string;
  legal_accepted?: unknown;
};
export type RegisterResult =
  | { kind: 'session'; token: string; user_id: string; username: string }
  | { kind: 'verification'; email_verification_required: boolean; email_sent: boolean };

export type Fetcher = (url: string, init: RequestInit) => Promise<Response>;

export type AuthTransport = {
  /** One attempt with the version header and a long time-out (the sign-in path). */
  screenFetch: Fetcher;
  /** A plain request without time-out (password reset). */
  plainFetch: Fetcher;
  /** The session's typed-call path with the bearer token (rename). */
  apiFetch: Fetcher;
  url: (path: string) => string;
  /** Parses a body; failures become the sign-in network texts. */
  readJson: (response: Response) => Promise<unknown>;
  bearerHeaders: () => Record<string, string>;
};

function as_object(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

async function read_body(transport: AuthTransport, response: Response, lenient: boolean): Promise<Record<string, unknown>> {
  if (lenient) {
    try {
      return as_object(await response.json());
    } catch {
      return {};
    }
  }
  return as_object(await transport.readJson(response));
}

function failure(body: Record<string, unknown>, status: number, label: string, preferMessage = false): AuthCallError {
  const code = typeof body.error === 'string' && body.error ? body.error : null;
  const message = typeof body.message === 'string' && body.message ? body.message : null;
  const text = (preferMessage && message) || code || `${label} (${status})`;
  return new AuthCallError(text, code, status);
}

const JSON_HEADERS = { 'Content-Type': 'application/json' };

export function make_auth_api(transport: AuthTransport) {
  const post = async (path: string, body: unknown, label: string) => {
    const response = await transport.screenFetch(transport.url(path), {
      method: 'POST',
      headers: JSON_HEADERS,
      body: JSON.stringify(body),
    });
    const parsed = await read_body(transport, response, !response.ok);
    if (!response.ok) throw failure(parsed, response.status, label);
    return parsed;
  };

  return {
    async inviteCheck(token: string): Promise<boolean> {
      const response = await transport.screenFetch(
        transport.url(`/api/register/invite-check?token=${encodeURIComponent(token)}`),
        { method: 'GET' },
      );
      const parsed = await read_body(transport, response, !response.ok);
      if (!response.ok) throw failure(parsed, response.status, AUTH_CALL_LABEL.inviteCheck);
      return parsed.ok === true;
    },

    async register(request: RegisterRequest): Promise<RegisterResult> {
      const body = await post('/api/register', request, AUTH_CALL_LABEL.register);
      if (typeof body.token === 'string' && body.token) {
        return { kind: 'session', token: body.token, user_id: String(body.user_id ?? ''), username: String(body.username ?? '') };
      }
      return {
        kind: 'verification',
        email_verification_required: body.email_verification_required === true,
        email_sent: body.email_sent === true,
      };
    },

    async login(email: string, password: string): Promise<LoginResult> {
      const body = await post('/api/login', { email, password }, AUTH_CALL_LABEL.login);
      if (typeof body.token !== 'string' || !body.token) throw new AuthCallError('некорректный ответ сервера', null, 200);
      return {
        token: body.token,
        user_id: String(body.user_id ?? ''),
        username: String(body.username ?? ''),
        ...(typeof body.public_key_ed === 'string' && body.public_key_ed ? { public_key_ed: body.public_key_ed } : {}),
      };
    },

    async verifyEmailRequest(email: string): Promise<void> {
      await post('/api/register/verify-email/request', { email }, AUTH_CALL_LABEL.verifyRequest);
    },

    async verifyEmailConfirm(token: string): Promise<{ already_verified: boolean }> {
      const body = await post('/api/register/verify-email/confirm', { token }, AUTH_CALL_LABEL.verifyConfirm);
      return { already_verified: body.already_verified === true };
    },

    async passwordResetRequest(email: string): Promise<void> {
      const response = await transport.plainFetch(transport.url('/api/password-reset/request'), {
        method: 'POST',
        headers: JSON_HEADERS,
        body: JSON.stringify({ email }),
      });
      if (!response.ok) throw failure(await read_body(transport, response, true), response.status, AUTH_CALL_LABEL.resetRequest);
    },

    async passwordResetConfirm(token: string, newPassword: string): Promise<void> {
      const response = await transport.plainFetch(transport.url('/api/password-reset/confirm'), {
        method: 'POST',
        headers: JSON_HEADERS,
        body: JSON.stringify({ token, new_password: newPassword }),
      });
      if (!response.ok) {
        throw failure(await read_body(transport, response, true), response.status, AUTH_CALL_LABEL.resetConfirm, true);
      }
    },

    async renameUsername(username: string): Promise<string> {
      const headers = { ...transport.bearerHeaders(), ...JSON_HEADERS };
      const response = await transport.apiFetch(transport.url('/api/username'), {
        method: 'PATCH',
        headers,
        body: JSON.stringify({ username }),
      });
      const body = await read_body(transport, response, true);
      if (!response.ok) throw failure(body, response.status, AUTH_CALL_LABEL.rename);
      if (typeof body.username !== 'string') throw new AuthCallError('некорректный ответ', null, response.status);
      return body.username;
    },
  };
}

export type AuthApi = ReturnType<typeof make_auth_api>;
