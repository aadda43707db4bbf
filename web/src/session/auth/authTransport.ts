// The sign-in screens' own request paths: one attempt with a long time-out and network errors
// worded for someone at the sign-in form, plus plain requests for the password reset.
import { api_origin, api_url } from '../../shell/platform';

export const CLIENT_VERSION = '4.2.18';
export const CLIENT_VERSION_HEADER = 'X-Quen-Client-Version';
export const AUTH_SCREEN_TIMEOUT_MS = 60_000;

export function with_version_header(headers: HeadersInit | undefined): Headers {
  const out = new Headers(headers);
  out.set(CLIENT_VERSION_HEADER, CLIENT_VERSION);
  return out;
}

function is_abort(error: unknown): boolean {
  return (error instanceof DOMException || error instanceof Error) && error.name === 'AbortError';
}

/** The error a failed sign-in request shows. */
export function describe_network_error(error: unknown): Error {
  const message = error instanceof Error ? error.message : String(error);
  const lower = message.toLowerCase();
  if (
    message === 'Failed to fetch' ||
    message === 'Load failed' ||
    ['failed to fetch', 'networkerror', 'load failed', 'the internet connection appears to be offline'].some((p) => lower.includes(p))
  ) {
    const origin = api_origin();
    const health = origin ? `${origin}/health` : '/health';
    return new Error(
      `Нет связи с сервером (сеть, VPN, DNS или блокировка). Откройте в браузере ${health} — если не открывается, дело не в ключах. Попробуйте без VPN или другой узел выхода.`,
    );
  }
  if (is_abort(error)) return new Error('Превышено время ожидания ответа сервера. Проверьте сеть и VPN.');
  return error instanceof Error ? error : new Error(message);
}

/** One attempt, its own 60 s abort, no retry and no session handling. */
export async function auth_screen_fetch(url: string, init: RequestInit = {}): Promise<Response> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), AUTH_SCREEN_TIMEOUT_MS);
  try {
    return await fetch(url, { ...init, headers: with_version_header(init.headers), signal: controller.signal });
  } catch (error) {
    throw describe_network_error(error);
  } finally {
    clearTimeout(timer);
  }
}

/** A plain request with the version header and no time-out (password reset). */
export async function plain_fetch(url: string, init: RequestInit = {}): Promise<Response> {
  return fetch(url, { ...init, headers: with_version_header(init.headers) });
}

export async function read_json_body(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch (error) {
    throw describe_network_error(error);
  }
}

export { api_url };
