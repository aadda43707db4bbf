export { APP_VERSION, CLIENT_VERSION_HEADER, client_version, client_version_display, client_version_wire } from './clientVersion';
export {
  api_fetch,
  api_fetch_retrying,
  with_client_headers,
  auth_screen_fetch,
  history_abort_signal,
  bearer_headers,
  describe_network_error,
  read_json_body,
  workspace_error_text,
  RETRY_WAITS_MS,
  ATTEMPT_TIMEOUT_MS,
  TIMEOUT_TEXT,
  NETWORK_TEXT,
  NO_TOKEN_TEXT,
  BAD_ANSWER_TEXT,
} from './apiFetch';
export type { RestAnswer, RestCallInit, RestFailure } from './restCall';
export { as_record, number_or, number_or_null, string_or_null, type JsonRecord } from './jsonValues';
export { api_path, path_segment, rest_call, default_error_text, UnsafePathSegmentError } from './restCall';
export type { AvatarUrls, AvatarKind, AvatarPick } from './avatars';
export { normalize_avatar_urls, pick_avatar_url, avatar_urls_for, resolve_avatar_url } from './avatars';
export type { SessionToken } from './tokenStore';
export {
  get_session_token,
  set_session_token,
  clear_session_token,
  invalidate_session,
  on_session_unauthorized,
  TOKEN_KEY,
  TOKEN_ORIGIN_KEY,
} from './tokenStore';
export type { ClientRequirements, ClientVersionBlock, ClientVersionCode } from './versionGate';
export {
  compare_versions,
  allowed_update_url,
  fetch_client_requirements,
  check_client_requirements,
  read_cached_requirements,
  version_block_from_response,
  version_block_from_socket_error,
  raise_client_version_blocked,
  on_client_version_blocked,
  is_version_code,
  REQUIREMENTS_CACHE_KEY,
} from './versionGate';
export { report_client_platform } from './clientPlatform';
export { fetch_me_capabilities, normalize_me_capabilities, NO_CAPABILITIES, type MeCapabilities } from './meCapabilities';
export type { SessionTimers } from './timers';
export { set_session_timers } from './timers';
export type { IdentityRow, AuthKeys } from './auth/authEnvironment';
