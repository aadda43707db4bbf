// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  REQUIREMENTS_CACHE_KEY,
  allowed_update_url,
  check_client_requirements,
  compare_versions,
  fetch_client_requirements,
  on_client_version_blocked,
  version_block_from_socket_error,
  type ClientVersionBlock,
} from './versionGate';

const HOUR = 60 * 60 * 1000;

function capture_blocks() {
  const raised: ClientVersionBlock[] = [];
  const listener = (event: Event) => raised.push((event as CustomEvent<ClientVersionBlock>).detail);
  window.addEventListener('quen-client-version-blocked', listener);
  return { raised, stop: () => window.removeEventListener('quen-client-version-blocked', listener) };
}

function answer(body: unknown, status = 200) {
  return new Response(JSON.stringify(body), { status });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100 * HOUR);
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('compare_versions', () => {
  it.each([
    ['4.2.18', '4.10.0', -1],
    ['4.2', '4.2.0', 0],
    ['v4.2.19', '4.2.18', 1],
    [' V4.2.18 ', '4.2.18', 0],
    ['4.2.18-beta', '4.2.18', 0],
    ['x.1', '0.1', 0],
  ])('%s vs %s gives %i', (a, b, sign) => {
    expect(Math.sign(compare_versions(a, b))).toBe(sign);
  });
});

describe('allowed_update_url', () => {
  it.each([
    ['http://127.0.0.1:8787/loading/update', 'http://127.0.0.1:8787/loading/update'],
    ['  http://localhost:5173/x ', 'http://localhost:5173/x'],
    ['https://evil.example/update', null],
    ['javascript:alert(1)', null],
    ['ftp://127.0.0.1/update', null],
    ['', null],
    [42, null],
  ])('%s becomes %s', (input, expected) => {
    expect(allowed_update_url(input)).toBe(expected);
  });
});

describe('requirements at start-up', () => {
  function cache(ageMs: number, min_version: string | null) {
    localStorage.setItem(
      REQUIREMENTS_CACHE_KEY,
      JSON.stringify({ min_version, update_url: null, open_registration: true, ts: Date.now() - ageMs }),
    );
  }

  it('blocks at once from a 23-hour-old cache without asking the server', async () => {
    cache(23 * HOUR, '9.0.0');
    const fetchMock = vi.fn(async () => answer({ min_version: null }));
    vi.stubGlobal('fetch', fetchMock);
    const blocks = capture_blocks();
    await check_client_requirements();
    blocks.stop();
    expect(blocks.raised).toEqual([{ code: 'CLIENT_VERSION_TOO_LOW', minVersion: '9.0.0', updateUrl: null }]);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ['a 25-hour-old blocking cache', 25 * HOUR, '9.0.0'],
    ['a fresh cache that does not block', HOUR, '4.2.18'],
  ])('asks the server despite %s', async (_name, age, min) => {
    cache(age, min);
    const fetchMock = vi.fn(async () => answer({ min_version: '4.2.19', update_url: '/loading/update', open_registration: false }));
    vi.stubGlobal('fetch', fetchMock);
    const blocks = capture_blocks();
    await check_client_requirements();
    blocks.stop();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(blocks.raised).toEqual([
      { code: 'CLIENT_VERSION_TOO_LOW', minVersion: '4.2.19', updateUrl: `${location.origin}/loading/update` },
    ]);
    // The answer is cached with the time it was written.
    const stored = JSON.parse(localStorage.getItem(REQUIREMENTS_CACHE_KEY)!);
    expect(stored).toMatchObject({ min_version: '4.2.19', open_registration: false, ts: Date.now() });
  });

  it('does not block the same version', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => answer({ min_version: '4.2.18' })));
    const blocks = capture_blocks();
    await check_client_requirements();
    blocks.stop();
    expect(blocks.raised).toEqual([]);
  });

  it('retries after 1.5 s and 3 s when the first two tries time out', async () => {
    const calls: number[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn((_url: string, init: RequestInit) => {
        calls.push(Date.now());
        if (calls.length < 3) {
          return new Promise<Response>((_resolve, reject) =>
            init.signal?.addEventListener('abort', () => reject(new DOMException('t', 'AbortError'))),
          );
        }
        return Promise.resolve(answer({ min_version: null, open_registration: true }));
      }),
    );
    const pending = fetch_client_requirements();
    await vi.runAllTimersAsync();
    await expect(pending).resolves.toEqual({ min_version: null, update_url: null, open_registration: true });
    expect(calls.slice(1).map((at, i) => at - calls[i])).toEqual([8000 + 1500, 8000 + 3000]);
  });

  it.each([
    ['a server error code', () => Promise.resolve(answer({ error: 'INTERNAL' }, 500)), 'INTERNAL'],
    ['an unreadable failure', () => Promise.resolve(new Response('oops', { status: 502 })), 'client requirements (502)'],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch')), 'Нет соединения с сервером'],
  ])('fails with %s after three tries', async (_name, reply, message) => {
    const fetchMock = vi.fn(reply);
    vi.stubGlobal('fetch', fetchMock);
    const pending = fetch_client_requirements().catch((error: Error) => error.message);
    await vi.runAllTimersAsync();
    await expect(pending).resolves.toBe(message);
    expect(fetchMock).toHaveBeenCalledTimes(3);
  });
});

describe('socket version errors and the event', () => {
  it('blocks with the minimum "0.0.0" when the frame names none', () => {
    expect(version_block_from_socket_error({ code: 'CLIENT_VERSION_REQUIRED' })).toEqual({
      code: 'CLIENT_VERSION_REQUIRED',
      minVersion: '0.0.0',
      updateUrl: null,
    });
    expect(version_block_from_socket_error({ code: 'AUTH_REQUIRED' })).toBeNull();
  });

  it('passes on only well-formed details, with the update address checked again', () => {
    const seen: ClientVersionBlock[] = [];
    const stop = on_client_version_blocked((block) => seen.push(block));
    const raise = (detail: unknown) => window.dispatchEvent(new CustomEvent('quen-client-version-blocked', { detail }));
    raise({ code: 'CLIENT_VERSION_TOO_LOW', minVersion: '5.0.0', updateUrl: 'https://evil.example' });
    raise({ code: 'OTHER', minVersion: '5.0.0' });
    raise({ code: 'CLIENT_VERSION_TOO_LOW', minVersion: 5 });
    raise(null);
    stop();
    raise({ code: 'CLIENT_VERSION_TOO_LOW', minVersion: '6.0.0' });
    expect(seen).toEqual([{ code: 'CLIENT_VERSION_TOO_LOW', minVersion: '5.0.0', updateUrl: null }]);
  });
});
