// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fetch_android_update, parse_android_manifest } from './androidUpdateHost';
import { create_android_updates, type AndroidUpdateManifest, type AndroidUpdatePort } from './androidUpdates';
import { ANDROID_SNOOZE_KEY } from './snooze';

const manifest: AndroidUpdateManifest = { version: '4.3.0', url: 'http://127.0.0.1:8787/static/android/zev-latest.apk', sha256: 'ab12' };

function setup(overrides: Partial<AndroidUpdatePort> = {}) {
  const port: AndroidUpdatePort = {
    fetch_manifest: vi.fn(async () => ({ ...manifest })),
    can_request_package_installs: vi.fn(async () => true),
    install_apk: vi.fn(async () => undefined),
    open_unknown_sources_settings: vi.fn(async () => undefined),
    now: () => Date.now(),
    ...overrides,
  };
  const updates = create_android_updates(port);
  return { port, updates, state: () => updates.store.get() };
}

beforeEach(() => sessionStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('android update checks', () => {
  it('keeps the same manifest object when nothing changed, takes a changed one, keeps it on a failed fetch', async () => {
    const fetch_manifest = vi.fn<AndroidUpdatePort['fetch_manifest']>(async () => ({ ...manifest }));
    const { updates, state } = setup({ fetch_manifest });
    await updates.check();
    const first = state().pendingUpdate;
    await updates.check();
    expect(state().pendingUpdate).toBe(first);
    fetch_manifest.mockResolvedValueOnce({ ...manifest, sha256: 'cd34' });
    await updates.check();
    expect(state().pendingUpdate).toMatchObject({ sha256: 'cd34' });
    fetch_manifest.mockRejectedValueOnce(new Error('android update check (500)'));
    await updates.check();
    expect(state().pendingUpdate).toMatchObject({ sha256: 'cd34' });
    fetch_manifest.mockResolvedValueOnce(null);
    await updates.check();
    expect(state().pendingUpdate).toBeNull();
  });

  it('"Позже" hides the offer and skips checks for the session snooze', async () => {
    const { updates, state, port } = setup();
    await updates.check();
    updates.dismissLater();
    expect(state().pendingUpdate).toBeNull();
    await updates.check();
    expect(port.fetch_manifest).toHaveBeenCalledTimes(1);
    expect(Number(sessionStorage.getItem(ANDROID_SNOOZE_KEY))).toBeGreaterThan(Date.now());
  });
});

describe('android install', () => {
  it.each([
    ['the system refuses unknown sources', { can_request_package_installs: async (): Promise<boolean> => false }, 'Разрешите установку из неизвестных источников для ZEV.', true],
    ['the permission question fails', { can_request_package_installs: (): Promise<boolean> => Promise.reject(new Error('no plugin')) }, 'Разрешите установку из неизвестных источников для ZEV.', true],
    ['the plugin names the permission in any case', { install_apk: (): Promise<void> => Promise.reject(new Error('Missing REQUEST_INSTALL_PACKAGES')) }, 'Missing REQUEST_INSTALL_PACKAGES', true],
    ['a checksum mismatch', { install_apk: (): Promise<void> => Promise.reject(new Error('sha256 mismatch')) }, 'sha256 mismatch', false],
  ] as const)('%s: error and blocked flag', async (_name, overrides, error, blocked) => {
    const { updates, state } = setup(overrides as Partial<AndroidUpdatePort>);
    await updates.check();
    await updates.installNow();
    expect(state()).toMatchObject({ installing: false, installError: error, installBlockedByUnknownSources: blocked });
    expect(state().pendingUpdate).not.toBeNull();
  });

  it('hands the manifest to the plugin', async () => {
    const { updates, port, state } = setup();
    await updates.check();
    await updates.installNow();
    expect(port.install_apk).toHaveBeenCalledWith({ url: manifest.url, sha256: 'ab12', version: '4.3.0' });
    expect(state()).toMatchObject({ installing: false, installError: null });
  });
});

describe('android release endpoint', () => {
  it.each([
    [{ version: '4.3.0', url: 'u', sha256: 'AB' }, { version: '4.3.0', url: 'u', sha256: 'ab' }],
    [{ version: '4.3.0', url: 'u', sha256: 'ab', notes: 7 }, { version: '4.3.0', url: 'u', sha256: 'ab' }],
    [{ version: '4.3.0', url: 'u', sha256: 'ab', notes: '<img src=x onerror=alert(1)>' }, { version: '4.3.0', url: 'u', sha256: 'ab', notes: '<img src=x onerror=alert(1)>' }],
  ])('reads %j', (body, expected) => {
    expect(parse_android_manifest(body)).toEqual(expected);
  });

  it.each([null, [], 'text', { version: '4.3.0', url: 'u' }, { version: 4, url: 'u', sha256: 'ab' }, { version: '1', url: { href: 'u' }, sha256: 'ab' }])(
    'refuses %j',
    (body) => expect(() => parse_android_manifest(body)).toThrow('android update manifest invalid'),
  );

  it('asks with the encoded version and the version header, and reads 204 and failures', async () => {
    const fetcher = vi.fn(async () => new Response(null, { status: 204 }));
    await expect(fetch_android_update('4.2.18/../x', fetcher as unknown as typeof fetch)).resolves.toBeNull();
    const [url, init] = fetcher.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toMatch(/\/api\/mobile\/android-updates\/4\.2\.18%2F\.\.%2Fx$/);
    expect(init.headers).toEqual({ 'X-Quen-Client-Version': '4.2.18' });
    fetcher.mockResolvedValueOnce(new Response('{}', { status: 503 }));
    await expect(fetch_android_update('4.2.18', fetcher as unknown as typeof fetch)).rejects.toThrow('android update check (503)');
  });
});
