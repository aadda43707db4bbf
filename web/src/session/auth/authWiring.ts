// The authentication provider's environment in the running app: the messaging core's databases
// and key layer, the shell's boot values, and the session's token store and version gate.
import {
  clear_at_rest_key,
  clear_preview_caches,
  derive_identity_keys,
  forget_identity_secret,
  initSodium,
  load_identity_row,
  save_identity_row,
  set_at_rest_key,
  setActiveUserId,
} from '../../messaging';
import { after_update_load, boot_phase_store, deploying_flag, overlay_mode_store } from '../../shell/boot/bootState';
import { is_desktop_shell, is_second_edition } from '../../shell/platform';
import { open_external_url } from '../../shell/pages/openExternal';
import { make_auth_api, type AuthApi } from './authApi';
import type { AuthEnvironment, ClientVersionBlock, IdentityRow } from './authEnvironment';
import { api_url } from '../../shell/platform';
import { auth_screen_fetch, describe_network_error, read_json_body, with_client_headers } from '../index';
import { session_port } from './sessionPort';

/** One attempt with the long time-out; a network failure reads as the sign-in screen words it. */
async function screen_fetch(url: string, init: RequestInit): Promise<Response> {
  try {
    return await auth_screen_fetch(url, init);
  } catch (error) {
    throw describe_network_error(error);
  }
}

/** The password reset calls: plain requests with the version header and no time-out. */
function plain_fetch(url: string, init: RequestInit): Promise<Response> {
  return fetch(url, { ...init, headers: with_client_headers(init.headers) });
}

export function default_auth_api(): AuthApi {
  return make_auth_api({
    screenFetch: screen_fetch,
    plainFetch: plain_fetch,
    apiFetch: (url, init) => session_port().api_fetch(url, init),
    url: api_url,
    readJson: read_json_body,
    bearerHeaders: () => session_port().bearer_headers(),
  });
}

function to_row(row: IdentityRow): IdentityRow {
  return {
    userId: row.userId,
    username: row.username,
    email: row.email,
    publicKeyEdB64: row.publicKeyEdB64 ?? '',
    secretKeyEdB64: row.secretKeyEdB64 ?? '',
  };
}

function report_goal(goal: string, params: Record<string, string>): void {
  // Goals go only to a counter the page itself provides; our builds carry none.
  const counter = (window as unknown as { zevAnalyticsGoal?: (goal: string, params: Record<string, string>) => void })
    .zevAnalyticsGoal;
  try {
    counter?.(goal, params);
  } catch {
    // An analytics failure never affects sign-in.
  }
}

const VERSION_CODES = new Set(['CLIENT_VERSION_REQUIRED', 'CLIENT_VERSION_INVALID', 'CLIENT_VERSION_TOO_LOW']);

function window_event(name: string, listener: (detail: unknown) => void): () => void {
  const handle = (event: Event) => listener((event as CustomEvent).detail);
  window.addEventListener(name, handle);
  return () => window.removeEventListener(name, handle);
}

export function default_auth_environment(): AuthEnvironment {
  const session = session_port();
  return {
    api: default_auth_api(),
    loadCrypto: initSodium,
    readIdentity: async () => {
      const row = await load_identity_row();
      return row ? to_row(row as IdentityRow) : null;
    },
    saveIdentity: (row) => save_identity_row(row),
    buildKeys: async (row) => derive_identity_keys(row.userId, row.username, row.publicKeyEdB64, row.secretKeyEdB64),
    setActiveUserId,
    forgetIdentitySecret: forget_identity_secret,
    setAtRestKey: (keys) => (keys ? set_at_rest_key(keys.secretKeyX) : clear_at_rest_key()),
    clearPreviewCaches: clear_preview_caches,
    tokens: { get: session.get_session_token, set: session.set_session_token, clear: session.clear_session_token },
    requirements: {
      cachedOpenRegistration: session.cached_open_registration,
      fetchOpenRegistration: session.fetch_open_registration,
      checkClientRequirements: session.check_client_requirements,
      onBlocked: (listener) =>
        window_event('quen-client-version-blocked', (detail) => {
          const block = detail as Partial<ClientVersionBlock> | null;
          if (!block || !VERSION_CODES.has(String(block.code)) || typeof block.minVersion !== 'string') return;
          listener({ code: block.code as ClientVersionBlock['code'], minVersion: block.minVersion, updateUrl: block.updateUrl ?? null });
        }),
    },
    boot: {
      phase: boot_phase_store,
      mode: overlay_mode_store,
      deploying: deploying_flag,
      clearDeploying: () => deploying_flag.clear(),
      setModeFull: () => overlay_mode_store.set('full'),
      clearAfterUpdateLoad: () => after_update_load.clear(),
    },
    forgetSessionCaches: session.forget_session_caches,
    clearAppBadge: () => {
      const nav = navigator as Navigator & { clearAppBadge?: () => Promise<void> };
      void nav.clearAppBadge?.().catch(() => {});
    },
    removePushRegistrations: session.remove_push_registrations,
    isSecondEdition: is_second_edition,
    isDesktop: is_desktop_shell,
    openExternal: (url) => void open_external_url(url).catch(() => {}),
    trackGoal: report_goal,
    oauth: null,
    location: {
      current: () => new URL(window.location.href),
      replace: (address) => window.history.replaceState(window.history.state, '', address),
    },
    onSessionUnauthorized: (listener) => window_event('quen-session-unauthorized', () => listener()),
  };
}
