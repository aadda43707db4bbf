// What sign-in needs from the session core (token store, request function, requirements call),
// behind one small port. The local implementation below keeps the shared storage contract
// (`quen_jwt`, `quen_jwt_api_origin`, `quen_client_req_cache`) and the window events, so it and
// the session core can stand in for each other; `install_session_port` swaps in the core.
import { api_origin, api_url, same_api_origin } from '../../shell/platform';
import { with_client_headers } from '../apiFetch';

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

const TOKEN_KEY = 'quen_jwt';
const TOKEN_ORIGIN_KEY = 'quen_jwt_api_origin';
const REQUIREMENTS_CACHE_KEY = 'quen_client_req_cache';
const REQUIREMENTS_CACHE_MS = 24 * 3600 * 1000;
const REQUIREMENTS_TIMEOUT_MS = 8000;
const INVALIDATE_LATCH_MS = 1500;

function current_origin(): string {
  const fromApi = api_origin().replace(/\/+$/, '');
  return fromApi || window.location.origin.replace(/\/+$/, '');
}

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
  get_session_token() {
    try {
      const store = storage();
      const token = store?.getItem(TOKEN_KEY);
      if (!store || !token) return null;
      const stored = store.getItem(TOKEN_ORIGIN_KEY);
      const current = current_origin();
      if (stored && current && !same_api_origin(stored, current)) {
        store.removeItem(TOKEN_KEY);
        store.removeItem(TOKEN_ORIGIN_KEY);
        return null;
      }
      if (current && stored !== current) {
        try {
          store.setItem(TOKEN_ORIGIN_KEY, current);
        } catch {
          // The origin is a hint; a refused write keeps the token usable.
        }
      }
      return token;
    } catch {
      return null;
    }
  },
  set_session_token(token) {
    const store = storage();
    if (!store) throw new Error('local storage unavailable');
    store.setItem(TOKEN_KEY, token);
    try {
      store.setItem(TOKEN_ORIGIN_KEY, current_origin());
    } catch {
      // See above.
    }
  },
  clear_session_token() {
    try {
      storage()?.removeItem(TOKEN_KEY);
      storage()?.removeItem(TOKEN_ORIGIN_KEY);
    } catch {
      // Nothing to clear in a storage that cannot be read.
    }
  },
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
