// The authentication provider's environment in the running app: the messaging core's databases
// and key layer, the shell's boot values, and the session's token store, request function and
// version gate.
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
  StoredKeysMismatchError,
} from '../../messaging';
import {
  api_fetch,
  auth_screen_fetch,
  bearer_headers,
  check_client_requirements,
  clear_session_token,
  describe_network_error,
  fetch_client_requirements,
  get_session_token,
  on_client_version_blocked,
  on_session_unauthorized,
  read_cached_requirements,
  read_json_body,
  set_session_token,
  with_client_headers,
} from '../../session';
import { make_auth_api, type AuthApi, type AuthEnvironment } from '../../session/auth';
import { live_oauth_driver } from '../../session/auth/oauth';
import {
  after_update_load,
  api_url,
  boot_phase_store,
  deploying_flag,
  is_desktop_shell,
  is_second_edition,
  open_external_url,
  overlay_mode_store,
} from '../../shell';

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
    apiFetch: api_fetch,
    url: api_url,
    readJson: read_json_body,
    bearerHeaders: bearer_headers,
  });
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

export function default_auth_environment(): AuthEnvironment {
  return {
    api: default_auth_api(),
    loadCrypto: initSodium,
    readIdentity: load_identity_row,
    saveIdentity: save_identity_row,
    buildKeys: async (row) => {
      try {
        return derive_identity_keys(row.userId, row.username, row.publicKeyEdB64, row.secretKeyEdB64);
      } catch (error) {
        if (error instanceof StoredKeysMismatchError) return null;
        throw error;
      }
    },
    setActiveUserId,
    forgetIdentitySecret: forget_identity_secret,
    setAtRestKey: (keys) => (keys ? set_at_rest_key(keys.secretKeyX) : clear_at_rest_key()),
    clearPreviewCaches: clear_preview_caches,
    tokens: { get: get_session_token, set: set_session_token, clear: clear_session_token },
    requirements: {
      cachedOpenRegistration: () => read_cached_requirements()?.open_registration ?? false,
      fetchOpenRegistration: async () => (await fetch_client_requirements()).open_registration,
      checkClientRequirements: check_client_requirements,
      onBlocked: on_client_version_blocked,
    },
    boot: {
      phase: boot_phase_store,
      mode: overlay_mode_store,
      deploying: deploying_flag,
      clearDeploying: () => deploying_flag.clear(),
      setModeFull: () => overlay_mode_store.set('full'),
      clearAfterUpdateLoad: () => after_update_load.clear(),
    },
    // The workspace list and signed download URLs are cached by their own modules, which clear
    // them through their session resets.
    forgetSessionCaches: () => undefined,
    clearAppBadge: () => {
      const nav = navigator as Navigator & { clearAppBadge?: () => Promise<void> };
      void nav.clearAppBadge?.().catch(() => {});
    },
    // Push registration removes its own subscriptions once it is built.
    removePushRegistrations: async () => undefined,
    isSecondEdition: is_second_edition,
    isDesktop: is_desktop_shell,
    openExternal: (url) => void open_external_url(url).catch(() => {}),
    trackGoal: report_goal,
    oauth: live_oauth_driver(report_goal),
    location: {
      current: () => new URL(window.location.href),
      replace: (address) => window.history.replaceState(window.history.state, '', address),
    },
    onSessionUnauthorized: on_session_unauthorized,
  };
}
