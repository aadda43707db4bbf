// Public face of sign-in: the authentication provider, its hook, the screens and the checklist.
export { AuthProvider, useAuth, useOptionalAuth, type AuthContextValue } from './AuthProvider';
export { AppAuthProvider } from './AppAuthProvider';
export { WelcomeScreen } from './WelcomeScreen';
export { ResetPasswordPage } from './ResetPasswordScreen';
export { ResetPasswordForm } from './ResetPasswordPage';
export { initial_boot_items, initial_boot_state, boot_reducer, type BootItem, type BootItemKey, type BootItemState, type BootState, type BootAction } from './bootChecklist';
export { normalize_username, normalize_email, is_email_form, suggest_username } from './authRules';
export type { AuthEnvironment, IdentityRow, AuthKeys, AvatarUrls, ClientVersionBlock, OAuthDriver, OAuthHost, OAuthProviderInfo } from './authEnvironment';
export { install_session_port, session_port, type SessionPort } from './sessionPort';
