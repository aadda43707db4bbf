// Public face of sign-in: the authentication provider and its hook, its environment, the screens
// and the rules the other screens reuse.
export { AuthProvider, HIDE_WITHOUT_SESSION_MS, HOLD_RETEST_MS, AUTO_ENTER_AFTER_AUTH_MS } from './AuthProvider';
export { useAuth, useOptionalAuth, type AuthContextValue } from './authContext';
export { make_auth_api, AuthCallError, type AuthApi, type AuthTransport } from './authApi';
export type {
  AuthEnvironment,
  IdentityRow,
  AuthKeys,
  AvatarUrls,
  ClientVersionBlock,
  OAuthDriver,
  OAuthHost,
  OAuthProviderInfo,
} from './authEnvironment';
export { auth_tab_from_query, type AuthTab } from './authLinks';
export { normalize_username, normalize_email, is_email_form, suggest_username } from './authRules';
export { initial_boot_items, initial_boot_state, boot_reducer, type BootState, type BootAction } from './bootChecklist';
export type { LoginPrefill, SignupInviteCheck } from './authState';
export type { SignInFields } from './signInForm';
export { WelcomeScreen } from './WelcomeScreen';
export { HandoffConfirmation } from './HandoffConfirmation';
// The password-reset form is a page of its own, loaded on demand from its module (app/pages).
