// Hands the session core to the sign-in side's port, so sign-in, the shell and the real-time
// channel use the same request function, token store and version gate as every feature.
import { install_session_port } from './auth/sessionPort';
import { api_fetch, bearer_headers } from './apiFetch';
import { clear_session_token, get_session_token, set_session_token } from './tokenStore';
import { check_client_requirements, fetch_client_requirements, read_cached_requirements } from './versionGate';

/** Runs once at start-up, before the first render. */
export function install_session_core(): void {
  install_session_port({
    get_session_token,
    set_session_token,
    clear_session_token,
    api_fetch,
    bearer_headers,
    cached_open_registration: () => read_cached_requirements()?.open_registration ?? false,
    fetch_open_registration: async () => (await fetch_client_requirements()).open_registration,
    check_client_requirements,
  });
}
