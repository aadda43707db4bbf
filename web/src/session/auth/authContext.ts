// What `useAuth` gives every screen: who is signed in, the boot checklist, the sign-in actions
// and the version block. The typed form fields are not here: the welcome screen holds them and
// passes them to the actions.
import { createContext, useContext, type Dispatch, type MutableRefObject } from 'react';
import type { BootOverlayMode, BootPhase } from '../../shell';
import type { AuthKeys, AvatarUrls, ClientVersionBlock, IdentityRow, OAuthProviderInfo } from './authEnvironment';
import type { AuthTab } from './authLinks';
import type { LoginPrefill, SignupInviteCheck } from './authState';
import type { BootAction, BootItem, BootItemKey, BootItemState } from './bootChecklist';
import type { SignInFields } from './signInForm';

export type AuthContextValue = {
  sodiumReady: boolean;
  identityRow: IdentityRow | null;
  keys: AuthKeys | null;
  keysRef: MutableRefObject<AuthKeys | null>;
  identityRowRef: MutableRefObject<IdentityRow | null>;
  authTab: AuthTab;
  setAuthTab: (tab: AuthTab) => void;
  /** The e-mail the login form should show, when the provider knows one. */
  loginPrefill: LoginPrefill | null;
  registrationInviteToken: string | null;
  signupInviteCheck: SignupInviteCheck;
  signupInvitePrecheckError: string;
  emailVerificationPendingEmail: string | null;
  bootError: string;
  setBootError: (message: string) => void;
  renameUsernameError: string;
  myAvatarUrls: AvatarUrls | null;
  myAvatarUrl: string | null;
  setMyAvatarUrls: (urls: AvatarUrls | null) => void;
  bootItems: BootItem[];
  bootVisible: boolean;
  setBoot: (key: BootItemKey, state: BootItemState, detail?: string) => void;
  hideBoot: () => void;
  bootDispatch: Dispatch<BootAction>;
  forceEnterFromBoot: () => void;
  submitRegister: (fields: SignInFields, legalAccepted?: unknown) => Promise<void>;
  submitLogin: (fields: SignInFields) => Promise<void>;
  submitOAuth: (provider: string, legalAccepted?: unknown) => Promise<void>;
  oauthBusyProvider: string | null;
  oauthProviders: OAuthProviderInfo[];
  /** The code of a desktop hand-off waiting for the person's confirmation, or null. */
  handoffConfirmCode: string | null;
  answerHandoffConfirmation: (confirmed: boolean) => void;
  resendEmailVerification: (fields: SignInFields) => Promise<void>;
  requestPasswordReset: (fields: SignInFields) => Promise<void>;
  logoutLocal: () => Promise<void>;
  /** The same as `logoutLocal`, under the name the provider tree's contract uses. */
  logout: () => Promise<void>;
  handleRenameUsername: (name: string) => Promise<void>;
  setIdentityRow: (row: IdentityRow | null) => void;
  setKeys: (keys: AuthKeys | null) => void;
  registerSuccessTick: number;
  clientVersionBlocked: ClientVersionBlock | null;
  registrationOpen: boolean;
  pwaBootUpdate: BootPhase;
  bootOverlayMode: BootOverlayMode;
  bootDismissBlockedSw: boolean;
  openExternalUrl: (url: string) => void;
};

export const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth outside AuthProvider');
  return value;
}

/** For screens that may render with or without a provider (the reset page). */
export function useOptionalAuth(): AuthContextValue | null {
  return useContext(AuthContext);
}
