// The client version gate: the server's requirements, 426 answers and socket version errors
// all end in one window event that blocks the client until a reload or logout.
import { api_url, is_first_party_host, on_app_event, raise_app_event } from '../shell';
import { client_version } from './clientVersion';
import { is_version_code, type ClientVersionBlock } from './versionCodes';

export { VERSION_CODES, is_version_code, type ClientVersionBlock, type ClientVersionCode } from './versionCodes';
import { session_timers, sleep } from './timers';

export const REQUIREMENTS_CACHE_KEY = 'quen_client_req_cache';
export const REQUIREMENTS_CACHE_TTL_MS = 24 * 60 * 60 * 1000;

const REQUIREMENTS_TRY_TIMEOUT_MS = 8000;
const REQUIREMENTS_RETRY_WAITS_MS = [1500, 3000];


export type ClientRequirements = {
  min_version: string | null;
  update_url: string | null;
  open_registration: boolean;
};


/** Trimmed, leading "v" dropped, dotted parts by their leading digits, missing parts 0. */
export function compare_versions(a: string, b: string): number {
  const parts = (version: string) =>
    version
      .trim()
      .replace(/^[vV]/, '')
      .split('.')
      .map((part) => {
        const digits = /^\d+/.exec(part);
        return digits ? Number(digits[0]) : 0;
      });
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

function page_origin(): string {
  try {
    return globalThis.location?.origin ?? '';
  } catch {
    return '';
  }
}

/**
 * The update address only when it is http(s) on one of the service's own hosts (or a local
 * one); anything else is dropped so the blocked screen never sends users elsewhere.
 */
export function allowed_update_url(value: unknown): string | null {
  if (typeof value !== 'string' || !value.trim()) return null;
  let url: URL;
  try {
    const base = page_origin();
    url = base && base !== 'null' ? new URL(value.trim(), base) : new URL(value.trim());
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  const host = url.hostname.toLowerCase();
  if (host === 'localhost' || host === '127.0.0.1' || is_first_party_host(host)) return url.href;
  return null;
}

function non_blank(value: unknown): string | null {
  return typeof value === 'string' && value.trim() ? value : null;
}

export function normalize_requirements(body: unknown): ClientRequirements {
  const record = (body && typeof body === 'object' ? body : {}) as Record<string, unknown>;
  return {
    min_version: non_blank(record.min_version),
    update_url: allowed_update_url(record.update_url),
    open_registration: record.open_registration === true,
  };
}

export function read_cached_requirements(now: number = session_timers().now()): ClientRequirements | null {
  try {
    const text = globalThis.localStorage?.getItem(REQUIREMENTS_CACHE_KEY);
    if (!text) return null;
    const parsed = JSON.parse(text) as Record<string, unknown>;
    if (!parsed || typeof parsed.ts !== 'number' || !Number.isFinite(parsed.ts)) return null;
    if (now - parsed.ts > REQUIREMENTS_CACHE_TTL_MS) return null;
    return normalize_requirements(parsed);
  } catch {
    return null;
  }
}

function write_cached_requirements(requirements: ClientRequirements): void {
  try {
    globalThis.localStorage?.setItem(
      REQUIREMENTS_CACHE_KEY,
      JSON.stringify({ ...requirements, ts: session_timers().now() }),
    );
  } catch {
    // a full or refused storage only costs the cache
  }
}

function is_abort(error: unknown): boolean {
  return (error instanceof Error || (typeof error === 'object' && error !== null)) && (error as Error).name === 'AbortError';
}

async function requirements_try(): Promise<ClientRequirements> {
  const timers = session_timers();
  const controller = new AbortController();
  const timer = timers.setTimeout(() => controller.abort(), REQUIREMENTS_TRY_TIMEOUT_MS);
  let res: Response;
  try {
    res = await fetch(api_url('/api/client/requirements'), { method: 'GET', signal: controller.signal });
  } catch (error) {
    timers.clearTimeout(timer);
    if (is_abort(error)) throw new Error('Сервер не отвечает — проверьте подключение к интернету', { cause: error });
    throw new Error('Нет соединения с сервером', { cause: error });
  }
  let body: unknown;
  try {
    body = await res.json();
  } catch (error) {
    if (is_abort(error)) {
      timers.clearTimeout(timer);
      throw new Error('Сервер не отвечает — проверьте подключение к интернету', { cause: error });
    }
    body = {};
  }
  timers.clearTimeout(timer);
  if (!res.ok) {
    const code = (body as { error?: unknown })?.error;
    throw new Error(typeof code === 'string' && code ? code : `client requirements (${res.status})`);
  }
  const requirements = normalize_requirements(body);
  write_cached_requirements(requirements);
  return requirements;
}

/** Up to three tries, 1.5 s and 3 s apart; the last try's error is the result. */
export async function fetch_client_requirements(): Promise<ClientRequirements> {
  let lastError: unknown = null;
  for (let attempt = 0; attempt < 3; attempt++) {
    if (attempt > 0) await sleep(REQUIREMENTS_RETRY_WAITS_MS[attempt - 1]);
    try {
      return await requirements_try();
    } catch (error) {
      lastError = error;
    }
  }
  throw lastError;
}

export function block_from_requirements(requirements: ClientRequirements): ClientVersionBlock | null {
  if (!requirements.min_version) return null;
  if (compare_versions(client_version, requirements.min_version) >= 0) return null;
  return { code: 'CLIENT_VERSION_TOO_LOW', minVersion: requirements.min_version, updateUrl: requirements.update_url };
}

/** Only a 426 naming a version code and a non-blank minimum blocks. */
export function version_block_from_response(status: number, body: unknown): ClientVersionBlock | null {
  if (status !== 426 || !body || typeof body !== 'object') return null;
  const record = body as Record<string, unknown>;
  if (!is_version_code(record.error)) return null;
  const minVersion = typeof record.min_version === 'string' ? record.min_version.trim() : '';
  if (!minVersion) return null;
  return { code: record.error, minVersion, updateUrl: allowed_update_url(record.update_url) };
}

/** A socket `sys.error` with a version code always blocks, with "0.0.0" when it names no minimum. */
export function version_block_from_socket_error(payload: {
  code?: unknown;
  min_version?: unknown;
  update_url?: unknown;
}): ClientVersionBlock | null {
  if (!is_version_code(payload.code)) return null;
  return (
    version_block_from_response(426, { error: payload.code, min_version: payload.min_version, update_url: payload.update_url }) ?? {
      code: payload.code,
      minVersion: '0.0.0',
      updateUrl: null,
    }
  );
}

export function raise_client_version_blocked(block: ClientVersionBlock): void {
  raise_app_event('quen-client-version-blocked', block);
}

export function on_client_version_blocked(listener: (block: ClientVersionBlock) => void): () => void {
  return on_app_event('quen-client-version-blocked', (raw) => {
    const detail = raw as Partial<ClientVersionBlock> | null | undefined;
    if (!detail || !is_version_code(detail.code) || typeof detail.minVersion !== 'string') return;
    listener({ code: detail.code, minVersion: detail.minVersion, updateUrl: allowed_update_url(detail.updateUrl) });
  });
}

/**
 * Runs once at boot: fresh cached requirements that block raise the event at once;
 * otherwise the server is asked. Failures are ignored (the client runs on).
 */
export async function check_client_requirements(): Promise<void> {
  const cached = read_cached_requirements();
  const cachedBlock = cached ? block_from_requirements(cached) : null;
  if (cachedBlock) {
    raise_client_version_blocked(cachedBlock);
    return;
  }
  try {
    const block = block_from_requirements(await fetch_client_requirements());
    if (block) raise_client_version_blocked(block);
  } catch {
    // neither blocks nor unblocks
  }
}
