// The bearer token, kept per API origin, and the session end that a rejected token causes.
import { effective_api_origin, on_app_event, raise_app_event, same_api_origin, strip_trailing_slashes } from '../shell';
import { session_timers } from './timers';

export const TOKEN_KEY = 'quen_jwt';
export const TOKEN_ORIGIN_KEY = 'quen_jwt_api_origin';

/** A burst of 401 answers from parallel requests ends the session once. */
export const UNAUTHORIZED_LATCH_MS = 1500;

export type SessionToken = { token: string; apiOrigin: string };

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function current_origin(): string {
  return strip_trailing_slashes(effective_api_origin());
}

/** The stored token when it was issued for this API origin (or an equivalent one). */
export function get_session_token(): string | null {
  try {
    const store = storage();
    if (!store) return null;
    const token = store.getItem(TOKEN_KEY);
    if (!token) return null;
    const stored = store.getItem(TOKEN_ORIGIN_KEY);
    const current = current_origin();
    if (stored && current) {
      if (!same_api_origin(stored, current)) {
        store.removeItem(TOKEN_KEY);
        store.removeItem(TOKEN_ORIGIN_KEY);
        return null;
      }
      if (stored !== current) {
        try {
          store.setItem(TOKEN_ORIGIN_KEY, current);
        } catch {
          // the token stays usable; the origin is rewritten on a later read
        }
      }
    } else if (!stored && current) {
      try {
        store.setItem(TOKEN_ORIGIN_KEY, current);
      } catch {
        // as above
      }
    }
    return token;
  } catch {
    return null;
  }
}

/** Stores the token of a new session; a refused write fails the caller. */
export function set_session_token(token: string): void {
  const store = storage();
  if (!store) throw new Error('local storage unavailable');
  store.setItem(TOKEN_KEY, token);
  try {
    store.setItem(TOKEN_ORIGIN_KEY, current_origin());
  } catch {
    // the next read writes the origin
  }
}

export function clear_session_token(): void {
  try {
    const store = storage();
    store?.removeItem(TOKEN_KEY);
    store?.removeItem(TOKEN_ORIGIN_KEY);
  } catch {
    // nothing left to do
  }
}

let latched = false;

/**
 * Ends the session because the server rejected the token: removes it and raises
 * `quen-session-unauthorized`, at most once per 1.5 s.
 */
export function invalidate_session(): void {
  if (latched) return;
  latched = true;
  session_timers().setTimeout(() => {
    latched = false;
  }, UNAUTHORIZED_LATCH_MS);
  clear_session_token();
  // Without a window (workers, tests without a DOM) the token is gone all the same.
  raise_app_event('quen-session-unauthorized', null);
}

/** Subscribes to the session end caused by a rejected token; returns the unsubscribe function. */
export function on_session_unauthorized(listener: () => void): () => void {
  return on_app_event('quen-session-unauthorized', () => listener());
}

/** Test hook: forgets the 1.5 s latch. */
export function reset_unauthorized_latch_for_tests(): void {
  latched = false;
}
