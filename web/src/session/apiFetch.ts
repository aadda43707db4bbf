// The one request function behind every REST call: version header, retries of idempotent
// reads, a time-out per attempt, and the session and version hooks on 401 and 426.
import { api_origin } from '../shell';
import { CLIENT_VERSION_HEADER, client_version } from './clientVersion';
import { session_timers, sleep } from './timers';
import { get_session_token, invalidate_session } from './tokenStore';
import { raise_client_version_blocked, version_block_from_response } from './versionGate';

export const RETRY_WAITS_MS = [300, 800, 2000] as const;
export const ATTEMPT_TIMEOUT_MS = 10_000;
export const HISTORY_TIMEOUT_MS = 120_000;
export const AUTH_SCREEN_TIMEOUT_MS = 60_000;

export const TIMEOUT_TEXT = 'Сервер не отвечает — проверьте подключение';
export const NETWORK_TEXT = 'Нет соединения с сервером';
export const NO_TOKEN_TEXT = 'нет токена';
export const BAD_ANSWER_TEXT = 'некорректный ответ сервера';

/** Copies the headers and sets the version header, overwriting the caller's value. */
export function with_client_headers(headers?: HeadersInit): Headers {
  const copy = new Headers(headers);
  copy.set(CLIENT_VERSION_HEADER, client_version);
  return copy;
}

function is_abort_error(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

function is_network_failure(error: unknown): boolean {
  return error instanceof TypeError && /fetch|network/i.test(error.message);
}

function map_error(error: unknown, timedOut: boolean): unknown {
  if (timedOut && is_abort_error(error)) return new Error(TIMEOUT_TEXT);
  if (is_network_failure(error)) return new Error(NETWORK_TEXT);
  return error;
}

async function hand_426_to_gate(res: Response): Promise<void> {
  let body: unknown;
  try {
    body = await res.clone().json();
  } catch {
    body = {};
  }
  const block = version_block_from_response(426, body);
  if (block) raise_client_version_blocked(block);
}

async function run(url: string, init: RequestInit, retryAnyMethod: boolean): Promise<Response> {
  const method = (init.method ?? 'GET').trim().toUpperCase() || 'GET';
  const attempts = retryAnyMethod || method === 'GET' ? RETRY_WAITS_MS.length + 1 : 1;
  // The caller's own signal (history, long AI calls) replaces the per-attempt time-out and
  // spans all attempts.
  const callerSignal = init.signal ?? null;
  const timers = session_timers();
  let remembered: { error: unknown; timedOut: boolean } | null = null;

  for (let attempt = 1; attempt <= attempts; attempt++) {
    let controller: AbortController | null = null;
    let timer: unknown = null;
    let timedOut = false;
    if (!callerSignal) {
      const own = new AbortController();
      controller = own;
      timer = timers.setTimeout(() => {
        timedOut = true;
        own.abort();
      }, ATTEMPT_TIMEOUT_MS);
    }
    try {
      const res = await fetch(url, {
        ...init,
        method,
        headers: with_client_headers(init.headers),
        signal: callerSignal ?? controller?.signal,
      });
      if (timer !== null) timers.clearTimeout(timer);
      if (attempt < attempts && res.status >= 500 && res.status <= 599) {
        // Dropped unread: only the last answer reaches the caller.
        res.body?.cancel().catch(() => undefined);
        await sleep(RETRY_WAITS_MS[attempt - 1]);
        continue;
      }
      if (res.status === 426) await hand_426_to_gate(res);
      if (res.status === 401) invalidate_session();
      return res;
    } catch (error) {
      if (timer !== null) timers.clearTimeout(timer);
      if (callerSignal?.aborted && is_abort_error(error)) throw error;
      if (attempt >= attempts) throw map_error(error, timedOut);
      remembered = { error, timedOut };
      await sleep(RETRY_WAITS_MS[attempt - 1]);
    }
  }
  throw remembered ? map_error(remembered.error, remembered.timedOut) : new Error('request failed');
}

/** GETs are tried up to four times; other methods once. */
export function api_fetch(url: string, init: RequestInit = {}): Promise<Response> {
  return run(url, init, false);
}

/** The GET retry policy for any method, for writes the user would otherwise retry by hand. */
export function api_fetch_retrying(url: string, init: RequestInit = {}): Promise<Response> {
  return run(url, init, true);
}

/** One plain request with its own 60 s abort; no retries, no 401 or 426 handling. */
export async function auth_screen_fetch(url: string, init: RequestInit = {}): Promise<Response> {
  const timers = session_timers();
  const controller = new AbortController();
  const callerSignal = init.signal;
  const forward = () => controller.abort();
  if (callerSignal?.aborted) controller.abort();
  callerSignal?.addEventListener('abort', forward);
  const timer = timers.setTimeout(() => controller.abort(), AUTH_SCREEN_TIMEOUT_MS);
  try {
    return await fetch(url, { ...init, headers: with_client_headers(init.headers), signal: controller.signal });
  } finally {
    timers.clearTimeout(timer);
    callerSignal?.removeEventListener('abort', forward);
  }
}

/** An abort signal that fires 120 s after it was made (history, messages by id, sync). */
export function history_abort_signal(): AbortSignal {
  const controller = new AbortController();
  session_timers().setTimeout(() => controller.abort(), HISTORY_TIMEOUT_MS);
  return controller.signal;
}

/** {Authorization: "Bearer " + token}, or "нет токена" before any request is made. */
export function bearer_headers(): Record<string, string> {
  const token = get_session_token();
  if (!token) throw new Error(NO_TOKEN_TEXT);
  return { Authorization: `Bearer ${token}` };
}

function health_address(): string {
  const origin = api_origin();
  return origin ? `${origin}/health` : '/health';
}

/** The error to show for a failed sign-in request. */
export function describe_network_error(error: unknown): Error {
  const message = error instanceof Error ? error.message : String(error);
  const lower = message.toLowerCase();
  if (
    message === 'Failed to fetch' ||
    message === 'Load failed' ||
    lower.includes('failed to fetch') ||
    lower.includes('networkerror') ||
    lower.includes('load failed') ||
    lower.includes('the internet connection appears to be offline')
  ) {
    return new Error(
      `Нет связи с сервером (сеть, VPN, DNS или блокировка). Откройте в браузере ${health_address()} — если не открывается, дело не в ключах. Попробуйте без VPN или другой узел выхода.`,
    );
  }
  if (is_abort_error(error)) return new Error('Превышено время ожидания ответа сервера. Проверьте сеть и VPN.');
  return error instanceof Error ? error : new Error(String(error));
}

/** The body as JSON; a parse failure is reported like a network failure of the sign-in screens. */
export async function read_json_body<T = unknown>(res: Response): Promise<T> {
  try {
    return (await res.json()) as T;
  } catch (error) {
    throw describe_network_error(error);
  }
}

const WORKSPACE_ERROR_TEXT: Record<string, string> = {
  INTERNAL: 'Сервер временно недоступен. Попробуйте позже.',
  AUTH_REQUIRED: 'Сессия истекла. Войдите снова.',
  INVALID_TOKEN: 'Сессия истекла. Войдите снова.',
  NOT_FOUND: 'Нет доступа.',
  NOT_MEMBER: 'Нет доступа.',
  CANNOT_DELETE_LAST_TOPIC: 'Нельзя удалить последнюю тему в пространстве.',
  CANNOT_DELETE_GENERAL_TOPIC: 'Нельзя удалить тему general.',
  FORBIDDEN_ADMIN: 'Недостаточно прав для этого действия.',
};

export function workspace_error_text(code: string | null | undefined, status: number, label: string): string {
  if (!code) return `${label} (${status})`;
  return WORKSPACE_ERROR_TEXT[code] ?? code;
}
