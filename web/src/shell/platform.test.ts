import { describe, expect, it } from 'vitest';
import { create_platform, type CapacitorLike, type OriginSettings, type PageLike } from './platform';

// Shaped like the release profile, so the tests read like the service's own host names.
const settings: OriginSettings = {
  api_origin: 'https://zev.example',
  desktop_origin_host: 'desktop.localhost',
  first_party_hosts: ['zev.example', 'www.zev.example', 'api.zev.example', 'pelmar.example', 'api.pelmar.example'],
  lab_host_domain: 'zev.example',
  second_edition_hosts: ['pelmar.example', 'www.pelmar.example', 'studio.zev.example'],
  equivalent_api_origins: ['https://zev.example', 'https://api.zev.example', 'https://api.pelmar.example'],
  public_web_origin: 'https://zev.example/',
};

type PageOptions = {
  url?: string;
  bridge?: boolean;
  userAgent?: string;
  navPlatform?: string;
  touchPoints?: number;
  displayModes?: string[];
  standalone?: boolean;
};

function page(options: PageOptions = {}): PageLike {
  const url = new URL(options.url ?? 'https://zev.example/');
  return {
    location: { protocol: url.protocol, hostname: url.hostname, origin: url.origin },
    navigator: {
      userAgent: options.userAgent ?? 'Mozilla/5.0 (X11; Linux x86_64) Chrome/120',
      platform: options.navPlatform ?? 'Linux x86_64',
      maxTouchPoints: options.touchPoints ?? 0,
      standalone: options.standalone,
    },
    matchMedia: (query) => ({
      matches: (options.displayModes ?? []).some((mode) => query === `(display-mode: ${mode})`),
    }),
    ...(options.bridge ? { __ZEV_HOST__: { invoke() {}, listen() {} } } : {}),
  };
}

const capacitor = (platform: string): CapacitorLike => ({
  isNativePlatform: () => platform !== 'web',
  getPlatform: () => platform,
});

function platform_for(pageValue: PageLike | undefined, cap?: CapacitorLike) {
  return create_platform(settings, { page: () => pageValue, capacitor: () => cap });
}

describe('host tests', () => {
  it.each([
    ['a browser on the service', page(), undefined, 'web'],
    ['the desktop host, found by its bridge object', page({ url: 'http://127.0.0.1:5173/', bridge: true }), undefined, 'desktop'],
    ['the desktop host, found by its local origin name', page({ url: 'zev://desktop.localhost/index.html' }), undefined, 'desktop'],
    ['the desktop host name in capitals', page({ url: 'zev://DESKTOP.localhost/' }), undefined, 'desktop'],
    ['the Android host', page({ url: 'https://localhost/' }), capacitor('android'), 'android'],
    ['the iOS host', page({ url: 'capacitor://localhost/' }), capacitor('ios'), 'ios'],
    ['Capacitor in a plain browser', page(), capacitor('web'), 'web'],
    ['no window at all', undefined, undefined, 'web'],
  ])('%s runs on %#', (_label, pageValue, cap, expected) => {
    expect(platform_for(pageValue, cap).current_platform()).toBe(expected);
  });

  it('answers "no" everywhere without a window', () => {
    const api = platform_for(undefined);
    expect([api.is_desktop_shell(), api.is_native_shell(), api.is_ios_like(), api.is_standalone_pwa()]).toEqual([
      false,
      false,
      false,
      false,
    ]);
    expect(api.api_origin()).toBe('');
    expect(api.effective_api_origin()).toBe('');
  });

  it('never throws when the environment does', () => {
    const hostile = create_platform(settings, {
      page: () => {
        throw new Error('no access');
      },
      capacitor: () => {
        throw new Error('no bridge');
      },
    });
    expect(hostile.current_platform()).toBe('web');
    expect(hostile.is_standalone_pwa()).toBe(false);
    expect(hostile.api_origin()).toBe('');
  });

  it.each([
    ['an iPhone', { userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)' }, true],
    ['an iPad that reports a Mac with touch', { navPlatform: 'MacIntel', touchPoints: 5 }, true],
    ['a Mac without touch', { navPlatform: 'MacIntel', touchPoints: 0 }, false],
    ['a Mac with a single touch point', { navPlatform: 'MacIntel', touchPoints: 1 }, false],
    ['a Linux desktop', {}, false],
  ])('%s is iOS-like: %s', (_label, options, expected) => {
    expect(platform_for(page(options)).is_ios_like()).toBe(expected);
  });

  it('inside the mobile host trusts Capacitor over the user agent', () => {
    const iphoneAgent = page({ userAgent: 'iPhone' });
    expect(platform_for(iphoneAgent, capacitor('android')).is_ios_like()).toBe(false);
    expect(platform_for(iphoneAgent, capacitor('android')).is_android_native()).toBe(true);
    expect(platform_for(page(), capacitor('ios')).is_ios_like()).toBe(true);
  });

  it.each([
    [{ displayModes: ['standalone'] }, true],
    [{ displayModes: ['window-controls-overlay'] }, true],
    [{ standalone: true }, true],
    [{ displayModes: ['browser'] }, false],
  ])('an installed web app is recognised (%j)', (options, expected) => {
    expect(platform_for(page(options)).is_standalone_pwa()).toBe(expected);
  });
});

describe('host names', () => {
  const api = platform_for(page());
  it.each([
    ['zev.example', true, true],
    [' WWW.Zev.Example ', true, true],
    ['lab7.zev.example', true, false],
    ['lab123.zev.example', true, false],
    ['labx.zev.example', false, false],
    ['lab.zev.example', false, false],
    ['lab7.zev.example.evil.test', false, false],
    ['evilzev.example', false, false],
    ['localhost', false, true],
    ['127.0.0.1', false, true],
    ['desktop.localhost', false, true],
  ])('%s: first-party %s, allowed %s', (host, firstParty, allowed) => {
    expect(api.is_first_party_host(host)).toBe(firstParty);
    expect(api.is_allowed_host(host)).toBe(allowed);
  });

  it.each([
    ['pelmar.example', true],
    ['STUDIO.zev.example', true],
    ['zev.example', false],
  ])('%s is a second-edition host: %s', (host, expected) => {
    expect(api.is_second_edition_host(host)).toBe(expected);
  });

  it.each([
    ['https://zev.example', 'https://zev.example/', true],
    ['https://zev.example//', 'https://zev.example', true],
    ['https://zev.example', 'https://api.pelmar.example/', true],
    ['https://api.zev.example', 'https://api.pelmar.example', true],
    ['https://zev.example', 'https://other.example', false],
    ['http://zev.example', 'https://zev.example', false],
  ])('%s and %s are the same API origin: %s', (a, b, expected) => {
    expect(api.same_api_origin(a, b)).toBe(expected);
  });
});

describe('origins', () => {
  it.each([
    ['a page on the service uses its own origin', page({ url: 'https://www.zev.example/chat' }), undefined, 'https://www.zev.example'],
    ['a numbered lab host uses its own origin', page({ url: 'https://lab12.zev.example/' }), undefined, 'https://lab12.zev.example'],
    ['a lab host with letters is not the service', page({ url: 'https://labab.zev.example/' }), undefined, ''],
    ['the desktop host uses the fixed origin', page({ url: 'zev://desktop.localhost/index.html' }), undefined, 'https://zev.example'],
    ['the desktop host over HTTP still uses the fixed origin', page({ url: 'http://desktop.localhost/' }), undefined, 'https://zev.example'],
    ['the bridge on localhost uses the fixed origin', page({ url: 'http://localhost:5173/', bridge: true }), undefined, 'https://zev.example'],
    ['the mobile host uses the fixed origin', page({ url: 'https://localhost/' }), capacitor('android'), 'https://zev.example'],
    ['a browser on localhost uses relative paths', page({ url: 'http://localhost:8787/' }), undefined, ''],
    ['a first-party name over a non-http scheme is not trusted', page({ url: 'file://zev.example/x' }), undefined, ''],
  ])('%s', (_label, pageValue, cap, expected) => {
    expect(platform_for(pageValue, cap).api_origin()).toBe(expected);
  });

  it('falls back to the page origin for the effective origin', () => {
    expect(platform_for(page({ url: 'http://localhost:8787/x' })).effective_api_origin()).toBe('http://localhost:8787');
    expect(platform_for(page({ url: 'zev://desktop.localhost/' })).effective_api_origin()).toBe('https://zev.example');
  });

  it.each([
    ['http://localhost:8787/', 'api/me', '/api/me'],
    ['http://localhost:8787/', '/api/me', '/api/me'],
    ['zev://desktop.localhost/', 'api/me', 'https://zev.example/api/me'],
    ['https://zev.example/', '/ws', 'https://zev.example/ws'],
  ])('on %s api_url(%s) is %s', (url, path, expected) => {
    expect(platform_for(page({ url })).api_url(path)).toBe(expected);
  });

  it.each([
    ['https://cdn.example/a.png', 'https://cdn.example/a.png'],
    ['HTTP://cdn.example/a.png', 'HTTP://cdn.example/a.png'],
    ['/api/blobs/1', 'https://zev.example/api/blobs/1'],
    ['blob:zev://desktop.localhost/1', 'blob:zev://desktop.localhost/1'],
    ['data:image/png;base64,AA', 'data:image/png;base64,AA'],
    ['avatars/virt.jpg', 'avatars/virt.jpg'],
  ])('resolve_media_url(%s) in the desktop host is %s', (input, expected) => {
    expect(platform_for(page({ url: 'zev://desktop.localhost/' })).resolve_media_url(input)).toBe(expected);
  });
});

describe('editions', () => {
  it('a second-edition host runs the second edition with its own origin as base', () => {
    const edition = platform_for(page({ url: 'https://pelmar.example/studio' })).choose_edition();
    expect(edition).toMatchObject({ id: 'pelmar', displayName: 'Пелмар', aiAssistantName: 'Весса' });
    expect(edition.publicBaseUrl).toBe('https://pelmar.example');
    expect(Object.isFrozen(edition)).toBe(true);
  });

  it.each([
    ['the service', page({ url: 'https://zev.example/' })],
    ['the desktop host', page({ url: 'zev://desktop.localhost/' })],
    ['no window', undefined],
  ])('%s runs the messenger edition', (_label, pageValue) => {
    const edition = platform_for(pageValue).choose_edition();
    expect(edition.id).toBe('zev');
    expect(edition.tagline).toBe('приватный E2E мессенджер');
    expect(edition.aiAssistantName).toBeUndefined();
    expect(edition.publicBaseUrl).toBe('https://zev.example');
  });
});
