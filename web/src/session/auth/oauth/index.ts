// Public face of OAuth: the running page's driver for the authentication provider, and the
// pieces the OAuth test page shares (providers, PKCE, the pending record, the callback address).
export { live_oauth_driver } from './liveOAuth';
export { make_oauth_flow, HANDOFF_POLL_MS, HANDOFF_FALLBACK_MS, type OAuthFlowDeps } from './oauthFlow';
export { make_oauth_api, type OAuthApi, type OAuthTransport, type OAuthSession, type DesktopHandoff } from './oauthApi';
export {
  OAUTH_PROVIDERS,
  find_oauth_provider,
  oauth_clients,
  missing_client_id_text,
  client_id_setting,
  type OAuthProvider,
  type OAuthProviderId,
  type OAuthClients,
} from './providers';
export { make_pkce_values, type PkceValues } from './pkce';
export { authorization_url, type AuthorizationRequest } from './authorizationUrl';
export { take_stored_record, parse_flow_core, type FlowStorage, type PendingFlowCore } from './pendingFlow';
export { provider_error_text, read_provider_callback, type ProviderCallback } from './callbackAddress';
export { handoff_confirmation_code } from './handoffCode';
export { OAUTH_TEXT, confirmation_code_text, handoff_question_text } from './oauthTexts';
