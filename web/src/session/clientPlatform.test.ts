// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { report_client_platform } from './clientPlatform';
import { get_session_token, reset_unauthorized_latch_for_tests, set_session_token } from './tokenStore';

type Answer = number | 'network';

function stub_fetch(answer: Answer) {
  const calls: Array<{ url: string; init: RequestInit }> = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      calls.push({ url, init });
      if (answer === 'network') throw new TypeError('Failed to fetch');
      // An answer that cannot be read: the report must not try.
      return new Response('<html>not json', { status: answer });
    }),
  );
  return calls;
}

beforeEach(() => {
  localStorage.clear();
  reset_unauthorized_latch_for_tests();
});
afterEach(() => vi.unstubAllGlobals());

describe('the platform report', () => {
  it('posts the platform alone, with the token only in the header', async () => {
    set_session_token('T-secret');
    const calls = stub_fetch(200);
    await report_client_platform('desktop');
    expect(calls).toHaveLength(1);
    const { url, init } = calls[0];
    expect(new URL(url, location.href).pathname).toBe('/api/client/platform');
    expect(init.method).toBe('POST');
    const headers = new Headers(init.headers);
    expect(headers.get('Authorization')).toBe('Bearer T-secret');
    expect(headers.get('Content-Type')).toBe('application/json');
    expect(init.body).toBe('{"platform":"desktop"}');
  });

  it('sends nothing without a stored token', async () => {
    const calls = stub_fetch(200);
    await report_client_platform('web');
    expect(calls).toHaveLength(0);
  });

  it.each<[string, Answer, boolean]>([
    ['a server error', 500, true],
    ['a refusal', 400, true],
    ['a network failure', 'network', true],
    ['a rejected token, which ends the session as every call does', 401, false],
  ])('swallows %s, tried once', async (_name, answer, keepsToken) => {
    set_session_token('T-ann');
    const calls = stub_fetch(answer);
    await expect(report_client_platform('android')).resolves.toBeUndefined();
    expect(calls).toHaveLength(1);
    expect(get_session_token() !== null).toBe(keepsToken);
  });
});
