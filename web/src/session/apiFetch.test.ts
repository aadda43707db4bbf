// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  api_fetch,
  api_fetch_retrying,
  auth_screen_fetch,
  bearer_headers,
  describe_network_error,
  history_abort_signal,
  with_client_headers,
  workspace_error_text,
} from './apiFetch';
import { TOKEN_KEY, reset_unauthorized_latch_for_tests } from './tokenStore';
import { type ClientVersionBlock } from './versionGate';

type Step = number | 'network' | 'hang';

/** A fetch stub that answers each call with the next step and records when it was called. */
function stub_fetch(steps: Step[]) {
  const calls: { at: number; init: RequestInit }[] = [];
  const fetchMock = vi.fn((_url: string, init: RequestInit = {}) => {
    calls.push({ at: Date.now(), init });
    const step = steps[Math.min(calls.length - 1, steps.length - 1)];
    if (step === 'network') return Promise.reject(new TypeError('Failed to fetch'));
    if (step === 'hang') {
      return new Promise<Response>((_resolve, reject) => {
        init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      });
    }
    return Promise.resolve(new Response(JSON.stringify({ status: step }), { status: step }));
  });
  vi.stubGlobal('fetch', fetchMock);
  return { calls, fetchMock, gaps: () => calls.slice(1).map((call, i) => call.at - calls[i].at) };
}

/** Runs the call to its end under fake timers and returns what it settled with. */
async function settle<T>(promise: Promise<T>): Promise<{ value?: T; error?: unknown }> {
  const outcome = promise.then(
    (value) => ({ value }),
    (error: unknown) => ({ error }),
  );
  await vi.runAllTimersAsync();
  return outcome;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
  localStorage.clear();
  reset_unauthorized_latch_for_tests();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('api_fetch retries', () => {
  it.each<[string, 'api_fetch' | 'api_fetch_retrying', string, Step[], number, number[]]>([
    ['a GET that recovers returns the 200 after 300, 800 and 2000 ms', 'api_fetch', 'GET', [503, 503, 503, 200], 200, [300, 800, 2000]],
    ['a GET failing four times returns the fourth 503', 'api_fetch', 'GET', [503, 503, 503, 503, 200], 503, [300, 800, 2000]],
    ['a method given in any case and spacing still counts as GET', 'api_fetch', ' get ', [500, 200], 200, [300]],
    ['a POST answered 503 is returned at once', 'api_fetch', 'POST', [503, 200], 503, []],
    ['a 4xx is never retried', 'api_fetch', 'GET', [404, 200], 404, []],
    ['the retrying variant retries a POST like a GET', 'api_fetch_retrying', 'POST', [502, 200], 200, [300]],
    ['a GET recovers from network failures', 'api_fetch', 'GET', ['network', 'network', 200], 200, [300, 800]],
  ])('%s', async (_name, fn, method, steps, status, gaps) => {
    const stub = stub_fetch(steps);
    const call = fn === 'api_fetch' ? api_fetch : api_fetch_retrying;
    const result = await settle(call('http://api.test/x', { method }));
    expect(result.error).toBeUndefined();
    expect(result.value?.status).toBe(status);
    expect(stub.gaps()).toEqual(gaps);
  });

  it('fails a POST whose network fails at once with the network text', async () => {
    const stub = stub_fetch(['network', 200]);
    const result = await settle(api_fetch('http://api.test/x', { method: 'POST' }));
    expect((result.error as Error).message).toBe('Нет соединения с сервером');
    expect(stub.calls).toHaveLength(1);
  });

  it('fails a GET with the network text after the fourth failure', async () => {
    const stub = stub_fetch(['network']);
    const result = await settle(api_fetch('http://api.test/x'));
    expect((result.error as Error).message).toBe('Нет соединения с сервером');
    expect(stub.calls).toHaveLength(4);
  });

  it('passes other errors on unchanged', async () => {
    const odd = new RangeError('odd');
    vi.stubGlobal('fetch', vi.fn(() => Promise.reject(odd)));
    const result = await settle(api_fetch('http://api.test/x', { method: 'POST' }));
    expect(result.error).toBe(odd);
  });
});

describe('api_fetch time-outs', () => {
  it('aborts a hanging GET after 10 s per attempt and fails with the time-out text after the fourth', async () => {
    const stub = stub_fetch(['hang']);
    const result = await settle(api_fetch('http://api.test/x'));
    expect((result.error as Error).message).toBe('Сервер не отвечает — проверьте подключение');
    expect(stub.calls).toHaveLength(4);
    expect(stub.gaps()).toEqual([10_000 + 300, 10_000 + 800, 10_000 + 2000]);
  });

  it('rethrows the abort of the caller’s own signal unchanged and does not retry', async () => {
    const stub = stub_fetch(['hang']);
    const controller = new AbortController();
    const pending = settle(api_fetch('http://api.test/x', { signal: controller.signal }));
    await vi.advanceTimersByTimeAsync(50);
    controller.abort();
    const result = await pending;
    expect((result.error as Error).name).toBe('AbortError');
    expect(stub.calls).toHaveLength(1);
  });

  it('lets the caller’s signal replace the per-attempt time-out', async () => {
    const stub = stub_fetch(['hang']);
    const controller = new AbortController();
    let settled = false;
    const pending = api_fetch('http://api.test/x', { signal: controller.signal }).finally(() => {
      settled = true;
    });
    pending.catch(() => undefined);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(settled).toBe(false);
    expect(stub.calls).toHaveLength(1);
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
  });
});

describe('api_fetch hooks', () => {
  it('stamps the version header over the caller’s value and keeps the other headers', async () => {
    const stub = stub_fetch([200]);
    await settle(api_fetch('http://api.test/x', { headers: { 'X-Quen-Client-Version': '0.0.1', 'X-Other': 'kept' } }));
    const headers = new Headers(stub.calls[0].init.headers);
    expect(headers.get('X-Quen-Client-Version')).toBe('4.2.18');
    expect(headers.get('X-Other')).toBe('kept');
    expect(with_client_headers().get('x-quen-client-version')).toBe('4.2.18');
  });

  it('ends the session on a 401 and still returns the answer', async () => {
    localStorage.setItem(TOKEN_KEY, 'tok');
    const ended = vi.fn();
    window.addEventListener('quen-session-unauthorized', ended);
    stub_fetch([401]);
    const result = await settle(api_fetch('http://api.test/x'));
    window.removeEventListener('quen-session-unauthorized', ended);
    expect(result.value?.status).toBe(401);
    expect(ended).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(TOKEN_KEY)).toBeNull();
  });

  it.each<[string, unknown, ClientVersionBlock | null]>([
    [
      'a version code with a minimum blocks',
      { error: 'CLIENT_VERSION_TOO_LOW', min_version: ' 9.0.0 ', update_url: 'http://127.0.0.1:8787/loading/update' },
      { code: 'CLIENT_VERSION_TOO_LOW', minVersion: '9.0.0', updateUrl: 'http://127.0.0.1:8787/loading/update' },
    ],
    [
      'a foreign update address is dropped',
      { error: 'CLIENT_VERSION_INVALID', min_version: '9.0.0', update_url: 'https://evil.example/get' },
      { code: 'CLIENT_VERSION_INVALID', minVersion: '9.0.0', updateUrl: null },
    ],
    ['another code raises nothing', { error: 'UPGRADE', min_version: '9.0.0' }, null],
    ['a blank minimum raises nothing', { error: 'CLIENT_VERSION_TOO_LOW', min_version: '  ' }, null],
    ['a body that is not JSON raises nothing', 'not json', null],
  ])('on a 426: %s', async (_name, body, expected) => {
    const raised: ClientVersionBlock[] = [];
    const listener = (event: Event) => raised.push((event as CustomEvent<ClientVersionBlock>).detail);
    window.addEventListener('quen-client-version-blocked', listener);
    vi.stubGlobal('fetch', vi.fn(async () => new Response(typeof body === 'string' ? body : JSON.stringify(body), { status: 426 })));
    const result = await settle(api_fetch('http://api.test/x'));
    window.removeEventListener('quen-client-version-blocked', listener);
    expect(result.value?.status).toBe(426);
    // The caller can still read the body the gate looked at.
    await expect(result.value!.text()).resolves.toBe(typeof body === 'string' ? body : JSON.stringify(body));
    expect(raised).toEqual(expected ? [expected] : []);
  });
});

describe('typed-call helpers', () => {
  it('refuses to build bearer headers without a stored token', () => {
    expect(() => bearer_headers()).toThrow('нет токена');
    localStorage.setItem(TOKEN_KEY, 'abc');
    expect(bearer_headers()).toEqual({ Authorization: 'Bearer abc' });
  });

  it.each([
    ['Failed to fetch', true],
    ['NetworkError when attempting to fetch resource.', true],
    ['The Internet connection appears to be offline.', true],
    ['something else', false],
  ])('describe_network_error(%s) names the health address: %s', (message, isNetwork) => {
    const text = describe_network_error(new TypeError(message)).message;
    if (isNetwork) {
      expect(text).toMatch(/^Нет связи с сервером \(сеть, VPN, DNS или блокировка\)\. Откройте в браузере .*\/health — если не открывается, дело не в ключах\. Попробуйте без VPN или другой узел выхода\.$/);
    } else {
      expect(text).toBe(message);
    }
  });

  it('describes an abort as a time-out', () => {
    expect(describe_network_error(new DOMException('x', 'AbortError')).message).toBe(
      'Превышено время ожидания ответа сервера. Проверьте сеть и VPN.',
    );
  });

  it.each([
    ['INTERNAL', 500, 'Сервер временно недоступен. Попробуйте позже.'],
    ['INVALID_TOKEN', 401, 'Сессия истекла. Войдите снова.'],
    ['NOT_MEMBER', 403, 'Нет доступа.'],
    ['CANNOT_DELETE_GENERAL_TOPIC', 409, 'Нельзя удалить тему general.'],
    ['SOMETHING_NEW', 409, 'SOMETHING_NEW'],
    [null, 500, 'удаление темы (500)'],
  ])('workspace_error_text(%s)', (code, status, text) => {
    expect(workspace_error_text(code, status, 'удаление темы')).toBe(text);
  });
});

describe('narrower paths', () => {
  it('tries a sign-in request once and aborts it after 60 s, without the session hooks', async () => {
    localStorage.setItem(TOKEN_KEY, 'tok');
    const stub = stub_fetch(['hang']);
    const result = await settle(auth_screen_fetch('http://api.test/api/login', { method: 'POST' }));
    expect((result.error as Error).name).toBe('AbortError');
    expect(stub.calls).toHaveLength(1);
    expect(Date.now()).toBe(60_000);

    stub_fetch([401]);
    const rejected = await settle(auth_screen_fetch('http://api.test/api/login', { method: 'POST' }));
    expect(rejected.value?.status).toBe(401);
    expect(localStorage.getItem(TOKEN_KEY)).toBe('tok');
  });

  it('gives history calls one signal that fires after 120 s', async () => {
    const signal = history_abort_signal();
    await vi.advanceTimersByTimeAsync(119_999);
    expect(signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(signal.aborted).toBe(true);
  });
});
