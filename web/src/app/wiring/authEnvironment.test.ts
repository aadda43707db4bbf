// @vitest-environment jsdom
// The sign-in environment calls the session core itself: its retrying request function, its
// version gate and its token store.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { REQUIREMENTS_CACHE_KEY, clear_session_token, get_session_token } from '../../session';
import { default_auth_environment } from './authEnvironment';

beforeEach(() => localStorage.clear());

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  clear_session_token();
});

describe('default_auth_environment', () => {
  it('renames through the core’s request function: the bearer token goes out, a 401 ends the session', async () => {
    const fetchMock = vi.fn().mockResolvedValue(new Response('{"error":"AUTH_INVALID_TOKEN"}', { status: 401 }));
    vi.stubGlobal('fetch', fetchMock);
    const ended = vi.fn();
    const env = default_auth_environment();
    const stop = env.onSessionUnauthorized(ended);
    env.tokens.set('abc');
    await expect(env.api.renameUsername('bob')).rejects.toThrow();
    stop();
    expect(new Headers(fetchMock.mock.calls[0][1].headers).get('Authorization')).toBe('Bearer abc');
    expect(get_session_token()).toBeNull();
    expect(ended).toHaveBeenCalledTimes(1);
  });

  it('blocks at start-up from cached requirements and reads the cached registration flag', async () => {
    localStorage.setItem(
      REQUIREMENTS_CACHE_KEY,
      JSON.stringify({ min_version: '99.0.0', update_url: null, open_registration: true, ts: Date.now() }),
    );
    const env = default_auth_environment();
    const seen = vi.fn();
    const stop = env.requirements.onBlocked(seen);
    await env.requirements.checkClientRequirements();
    stop();
    expect(seen).toHaveBeenCalledWith({ code: 'CLIENT_VERSION_TOO_LOW', minVersion: '99.0.0', updateUrl: null });
    expect(env.requirements.cachedOpenRegistration()).toBe(true);
  });

  it('shares the session’s token store', () => {
    const env = default_auth_environment();
    env.tokens.set('abc');
    expect(get_session_token()).toBe('abc');
    env.tokens.clear();
    expect(get_session_token()).toBeNull();
  });
});
