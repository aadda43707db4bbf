// The OAuth flow over the running page: the window's address and session storage, the service
// on the API origin, the host's opener in the desktop build.
import { buildSettings } from '../../../buildSettings';
import { api_origin, api_url, is_desktop_shell, open_external_url, strip_trailing_slashes } from '../../../shell';
import { with_client_headers } from '../../apiFetch';
import type { OAuthDriver } from '../authEnvironment';
import { handoff_confirmation_code } from './handoffCode';
import { make_oauth_api } from './oauthApi';
import { make_oauth_flow } from './oauthFlow';
import { make_pkce_values } from './pkce';
import { oauth_clients } from './providers';

export function live_oauth_driver(trackGoal: (goal: string, params: Record<string, string>) => void): OAuthDriver {
  const api = make_oauth_api({
    fetch: (url, init) => fetch(url, init),
    url: api_url,
    withVersionHeader: (headers) => with_client_headers(headers),
  });
  return make_oauth_flow({
    api,
    clients: oauth_clients(buildSettings, api_url),
    storage: () => window.sessionStorage,
    location: {
      current: () => new URL(window.location.href),
      replace: (address) => window.history.replaceState(window.history.state, '', address),
      navigate: (url) => window.location.replace(url),
    },
    isDesktop: is_desktop_shell,
    openExternal: open_external_url,
    webOrigin: () => api_origin() || strip_trailing_slashes(buildSettings.public_web_origin),
    makePkce: make_pkce_values,
    handoffCode: handoff_confirmation_code,
    trackGoal,
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    now: () => Date.now(),
  }).driver;
}
