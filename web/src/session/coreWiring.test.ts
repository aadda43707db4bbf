// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { session_port } from './auth/sessionPort';
import { install_session_core } from './coreWiring';
import { CLIENT_VERSION_BLOCKED_EVENT, REQUIREMENTS_CACHE_KEY } from './versionGate';

beforeEach(() => {
  localStorage.clear();
  install_session_core();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('install_session_core', () => {
  it('gives the port the core’s retrying request function', async () => {
    vi.useFakeTimers();
    const fetchMock = vi
      .fn()
      .mockResolvedValueOnce(new Response('{}', { status: 503 }))
      .mockResolvedValueOnce(new Response('{}', { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    const pending = session_port().api_fetch('http://api.test/x');
    await vi.runAllTimersAsync();
    expect((await pending).status).toBe(200);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it('blocks at start-up through the port from cached requirements', async () => {
    localStorage.setItem(
      REQUIREMENTS_CACHE_KEY,
      JSON.stringify({ min_version: '99.0.0', update_url: null, open_registration: true, ts: Date.now() }),
    );
    const seen = vi.fn();
    window.addEventListener(CLIENT_VERSION_BLOCKED_EVENT, seen);
    await session_port().check_client_requirements();
    window.removeEventListener(CLIENT_VERSION_BLOCKED_EVENT, seen);
    expect(seen).toHaveBeenCalledTimes(1);
    expect(session_port().cached_open_registration()).toBe(true);
  });

  it('shares the token store', () => {
    session_port().set_session_token('abc');
    expect(session_port().bearer_headers()).toEqual({ Authorization: 'Bearer abc' });
    session_port().clear_session_token();
    expect(() => session_port().bearer_headers()).toThrow('нет токена');
  });
});
