// The screen is picked from the path by hand (there is no router): the host's asset server and
// the local service answer every one of these paths with the main page.
import { buildSettings } from '../../buildSettings';
import { is_allowed_host, is_native_shell, strip_trailing_slashes } from '../platform';

export type Screen = 'update' | 'generator' | 'loading' | 'admin' | 'reset-password' | 'app';

/** The path itself or the path followed by "/" and more. */
export function path_is_under(path: string, prefix: string): boolean {
  return path === prefix || path.startsWith(`${prefix}/`);
}

// "/loading/update" must be tested before "/loading".
const ROUTES: readonly [string, Screen][] = [
  ['/loading/update', 'update'],
  ['/generator', 'generator'],
  ['/loading', 'loading'],
  ['/admin', 'admin'],
  ['/reset-password', 'reset-password'],
];

export function screen_for_path(path: string): Screen {
  for (const [prefix, screen] of ROUTES) {
    if (path_is_under(path, prefix)) return screen;
  }
  return 'app';
}

function current_path(): string {
  try {
    return typeof window === 'undefined' ? '/' : window.location.pathname;
  } catch {
    return '/';
  }
}

export function route_for_path(): Screen {
  return screen_for_path(current_path());
}

// Pages reachable from any host, so a foreign host that lands on them is never bounced again.
const REDIRECT_EXEMPT = ['/loading/update', '/admin', '/reset-password'];

export const UPDATE_PAGE_PATH = '/loading/update';

export type RedirectInput = { hostname: string; path: string; isNative: boolean };

/** Where a browser on a foreign host is sent: the service's own update page; else nothing. */
export function redirect_for(input: RedirectInput, publicOrigin: string): string | null {
  if (input.isNative) return null;
  if (is_allowed_host(input.hostname)) return null;
  if (REDIRECT_EXEMPT.some((prefix) => path_is_under(input.path, prefix))) return null;
  return `${strip_trailing_slashes(publicOrigin)}${UPDATE_PAGE_PATH}`;
}

export function web_origin_redirect(): string | null {
  if (typeof window === 'undefined') return null;
  try {
    return redirect_for(
      { hostname: window.location.hostname, path: window.location.pathname, isNative: is_native_shell() },
      buildSettings.public_web_origin,
    );
  } catch {
    return null;
  }
}
