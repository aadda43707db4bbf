// Every host, edition and origin test of the client lives here, so that the desktop host, the
// mobile host, browsers and (later) the service worker answer these questions the same way.
// Nothing here calls the server, and nothing here throws: a missing window, navigator or
// media-query support gives the "no" answer.
import { Capacitor } from '@capacitor/core';
import type { BuildSettings } from '../../buildSettings';
import { buildSettings } from '../buildSettings';

export type Platform = 'desktop' | 'ios' | 'android' | 'web';

export type EditionId = 'zev' | 'pelmar';

export type EditionRecord = Readonly<{
  id: EditionId;
  displayName: string;
  tagline: string;
  aiAssistantName?: string;
  publicBaseUrl: string;
}>;

/** What the tests read from the page; a worker scope has a location but no document. */
export type PageLike = {
  location?: { protocol?: string; hostname?: string; origin?: string };
  navigator?: {
    userAgent?: string;
    platform?: string;
    maxTouchPoints?: number;
    standalone?: boolean;
  };
  matchMedia?: (query: string) => { matches: boolean };
  __ZEV_HOST__?: unknown;
};

export type CapacitorLike = { isNativePlatform(): boolean; getPlatform(): string };

export type PlatformEnv = {
  page(): PageLike | undefined;
  capacitor(): CapacitorLike | undefined;
};

export type OriginSettings = Pick<
  BuildSettings,
  | 'api_origin'
  | 'desktop_origin_host'
  | 'first_party_hosts'
  | 'lab_host_domain'
  | 'second_edition_hosts'
  | 'equivalent_api_origins'
  | 'public_web_origin'
>;

export function normalize_host(host: string): string {
  return host.trim().toLowerCase();
}

export function strip_trailing_slashes(origin: string): string {
  return origin.replace(/\/+$/, '');
}

function escape_regexp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

const DISPLAY_MODES = ['standalone', 'minimal-ui', 'window-controls-overlay'];

/** The whole set of tests over one settings record and one environment (tests build their own). */
export function create_platform(settings: OriginSettings, env: PlatformEnv) {
  const firstPartyHosts = new Set(settings.first_party_hosts.map(normalize_host));
  const labHost = settings.lab_host_domain
    ? new RegExp(`^lab\\d+\\.${escape_regexp(normalize_host(settings.lab_host_domain))}$`)
    : null;
  const allowedHosts = new Set([
    ...firstPartyHosts,
    'localhost',
    '127.0.0.1',
    normalize_host(settings.desktop_origin_host),
  ]);
  const secondEditionHosts = new Set(settings.second_edition_hosts.map(normalize_host));
  const equivalentOrigins = new Set(settings.equivalent_api_origins.map(strip_trailing_slashes));
  const fixedApiOrigin = strip_trailing_slashes(settings.api_origin);
  const desktopHost = normalize_host(settings.desktop_origin_host);

  const safe = <T>(read: () => T, fallback: T): T => {
    try {
      return read();
    } catch {
      return fallback;
    }
  };
  const page_host = (): string => safe(() => normalize_host(env.page()?.location?.hostname ?? ''), '');

  function is_first_party_host(host: string): boolean {
    const name = normalize_host(host);
    return firstPartyHosts.has(name) || (labHost !== null && labHost.test(name));
  }

  function is_allowed_host(host: string): boolean {
    return allowedHosts.has(normalize_host(host));
  }

  function is_second_edition_host(host: string): boolean {
    return secondEditionHosts.has(normalize_host(host));
  }

  function same_api_origin(a: string, b: string): boolean {
    const left = strip_trailing_slashes(a);
    const right = strip_trailing_slashes(b);
    return left === right || (equivalentOrigins.has(left) && equivalentOrigins.has(right));
  }

  function is_desktop_shell(): boolean {
    return safe(() => {
      const page = env.page();
      if (!page) return false;
      if (page.__ZEV_HOST__ !== undefined && page.__ZEV_HOST__ !== null) return true;
      return desktopHost !== '' && page_host() === desktopHost;
    }, false);
  }

  function capacitor_platform(): string | undefined {
    return safe(() => {
      const cap = env.capacitor();
      return cap && cap.isNativePlatform() ? cap.getPlatform() : undefined;
    }, undefined);
  }

  function is_native_shell(): boolean {
    return capacitor_platform() !== undefined;
  }

  function is_android_native(): boolean {
    return capacitor_platform() === 'android';
  }

  function is_ios_like(): boolean {
    const native = capacitor_platform();
    if (native !== undefined) return native === 'ios';
    return safe(() => {
      const nav = env.page()?.navigator;
      if (!nav) return false;
      if (/ipad|iphone|ipod/i.test(nav.userAgent ?? '')) return true;
      return nav.platform === 'MacIntel' && (nav.maxTouchPoints ?? 0) > 1;
    }, false);
  }

  function current_platform(): Platform {
    if (is_desktop_shell()) return 'desktop';
    const native = capacitor_platform();
    if (native !== undefined) return native === 'ios' ? 'ios' : 'android';
    return 'web';
  }

  function is_standalone_pwa(): boolean {
    const page = safe(() => env.page(), undefined);
    if (!page) return false;
    const matches = DISPLAY_MODES.some((mode) =>
      safe(() => page.matchMedia?.(`(display-mode: ${mode})`).matches === true, false),
    );
    return matches || safe(() => page.navigator?.standalone === true, false);
  }

  function api_origin(): string {
    const location = safe(() => env.page()?.location, undefined);
    if (location) {
      const protocol = location.protocol ?? '';
      if (protocol.startsWith('http') && is_first_party_host(location.hostname ?? '')) {
        return strip_trailing_slashes(location.origin ?? '');
      }
    }
    if (is_native_shell() || is_desktop_shell()) return fixedApiOrigin;
    return '';
  }

  function effective_api_origin(): string {
    const origin = api_origin();
    if (origin) return origin;
    return safe(() => strip_trailing_slashes(env.page()?.location?.origin ?? ''), '');
  }

  function api_url(path: string): string {
    const withSlash = path.startsWith('/') ? path : `/${path}`;
    return `${api_origin()}${withSlash}`;
  }

  function resolve_media_url(url: string): string {
    if (/^https?:\/\//i.test(url)) return url;
    if (url.startsWith('/')) return api_url(url);
    return url;
  }

  function choose_edition(): EditionRecord {
    const page = safe(() => env.page(), undefined);
    if (page && is_second_edition_host(page_host())) {
      return Object.freeze({
        id: 'pelmar',
        displayName: 'Пелмар',
        tagline: 'студия генерации изображений и помощница Весса',
        aiAssistantName: 'Весса',
        publicBaseUrl: safe(() => strip_trailing_slashes(page.location?.origin ?? ''), ''),
      });
    }
    return Object.freeze({
      id: 'zev',
      displayName: 'ZEV',
      tagline: 'приватный E2E мессенджер',
      publicBaseUrl: strip_trailing_slashes(settings.public_web_origin),
    });
  }

  return {
    is_first_party_host,
    is_allowed_host,
    is_second_edition_host,
    same_api_origin,
    is_desktop_shell,
    is_native_shell,
    is_android_native,
    is_ios_like,
    current_platform,
    is_standalone_pwa,
    api_origin,
    effective_api_origin,
    api_url,
    resolve_media_url,
    choose_edition,
    /** The fixed origin the hosts use; exposed for the pages that must name it. */
    fixed_api_origin: fixedApiOrigin,
  };
}

export type PlatformApi = ReturnType<typeof create_platform>;

/** The running page: `window` in a document, `self` in a worker, nothing under Node. */
export const live_env: PlatformEnv = {
  page() {
    const scope = globalThis as unknown as PageLike;
    return typeof scope.location === 'object' && scope.location !== null ? scope : undefined;
  },
  capacitor() {
    return Capacitor;
  },
};

const live = create_platform(buildSettings, live_env);

export const {
  is_first_party_host,
  is_allowed_host,
  is_second_edition_host,
  same_api_origin,
  is_desktop_shell,
  is_native_shell,
  is_android_native,
  is_ios_like,
  current_platform,
  is_standalone_pwa,
  api_origin,
  effective_api_origin,
  api_url,
  resolve_media_url,
  fixed_api_origin,
} = live;

// The edition is chosen once per page, when this module loads.
const edition = live.choose_edition();

export function current_edition(): EditionRecord {
  return edition;
}

export function is_second_edition(): boolean {
  return edition.id === 'pelmar';
}
