// What sign-in needs from the session core (token store, request function, requirements call),
// behind one small port. The local implementation below keeps the shared storage contract
// (`quen_jwt`, `quen_jwt_api_origin`, `quen_client_req_cache`) and the window events, so it and
// the session core can stand in for each other; `install_session_port` swaps in the core.
import { api_url } from '../../shell/platform';
import { with_client_headers } from '../apiFetch';
import { clear_session_token, get_session_token, set_session_token } from '../tokenStore';

export type SessionPort = {
  get_session_token: () => string | null;
  set_session_token: (token: string) => void;
  clear_session_token: () => void;
  api_fetch: (url: string, init?: RequestInit) => Promise<Response>;
  bearer_headers: () => Record<string, string>;
  cached_open_registration: () => boolean;
  fetch_open_registration: () => Promise<boolean>;
  check_client_requirements: () => void | Promise<void>;
  forget_session_caches: () => void;
  remove_push_registrations: (token: string | null) => Promise<void>;
};

const REQUIREMENTS_CACHE_KEY = 'quen_client_req_cache';
const REQUIREMENTS_CACHE_MS = 24 * 3600 * 1000;
const REQUIREMENTS_TIMEOUT_MS = 8000;
const INVALIDATE_LATCH_MS = 1500;

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

let invalidateLatched = false;

function invalidate_session(): void {
  if (invalidateLatched) return;
  invalidateLatched = true;
  setTimeout(() => {
    invalidateLatched = false;
  }, INVALIDATE_LATCH_MS);
  local_port.clear_session_token();
  window.dispatchEvent(new Event('quen-session-unauthorized'));
}

const local_port: SessionPort = {
  // One token store for both: a token written here is the one the core reads after it takes over.
  get_session_token,
  set_session_token,
  clear_session_token,
  async api_fetch(url, init = {}) {
    const response = await fetch(url, { ...init, headers: with_client_headers(init.headers) });
    if (response.status === 401) invalidate_session();
    return response;
  },
  bearer_headers() {
    const token = local_port.get_session_token();
    if (!token) throw new Error('нет токена');
    return { Authorization: `Bearer ${token}` };
  },
  cached_open_registration() {
    try {
      const raw = storage()?.getItem(REQUIREMENTS_CACHE_KEY);
      if (!raw) return false;
      const cached = JSON.parse(raw) as { open_registration?: unknown; ts?: unknown };
      if (typeof cached.ts !== 'number' || Date.now() - cached.ts > REQUIREMENTS_CACHE_MS) return false;
      return cached.open_registration === true;
    } catch {
      return false;
    }
  },
  async fetch_open_registration() {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), REQUIREMENTS_TIMEOUT_MS);
    try {
      const response = await fetch(api_url('/api/client/requirements'), { signal: controller.signal });
      const body = (await response.json().catch(() => ({}))) as Record<string, unknown>;
      if (!response.ok) throw new Error(typeof body.error === 'string' ? body.error : `client requirements (${response.status})`);
      const requirements = {
        min_version: typeof body.min_version === 'string' && body.min_version.trim() ? body.min_version : null,
        update_url: typeof body.update_url === 'string' ? body.update_url : null,
        open_registration: body.open_registration === true,
      };
      try {
        storage()?.setItem(REQUIREMENTS_CACHE_KEY, JSON.stringify({ ...requirements, ts: Date.now() }));
      } catch {
        // The cache only speeds up the next start.
      }
      return requirements.open_registration;
    } finally {
      clearTimeout(timer);
    }
  },
  check_client_requirements() {
    // The version gate belongs to the session core; without it nothing is blocked at start-up
    // and the 426 answers still raise the block.
  },
  forget_session_caches() {
    // The workspace list and signed download URLs are cached by their own modules.
  },
  async remove_push_registrations() {
    // Push registration is its own module; it removes its subscriptions through this port.
  },
};

let port: SessionPort = local_port;

export function session_port(): SessionPort {
  return port;
}

/** Lets the session core take over every call of this port. */
export function install_session_port(next: Partial<SessionPort>): void {
  port = { ...local_port, ...next };
}
