// Everything the authentication provider needs from the rest of the client, as one object. The
// app passes the real modules (session core, messaging databases, shell boot values); tests pass
// fakes, which is what lets the provider's whole state machine run in Vitest.
import type { BootItemKey, BootItemState, BootOverlayMode, BootPhase, Observable } from '../../shell';
import type { ClientVersionBlock } from '../versionGate';
import type { AuthApi } from './authApi';

export type { ClientVersionBlock };

export type IdentityRow = {
  userId: string;
  username: string;
  email: string;
  publicKeyEdB64: string;
  /** Empty when the device holds no secret key. */
  secretKeyEdB64: string;
};

/** The user's key pair in memory; the same shape as the messaging core's `IdentityKeys`. */
export type AuthKeys = {
  userId: string;
  username: string;
  publicKeyEd: Uint8Array;
  secretKeyEd: Uint8Array;
  publicKeyX: Uint8Array;
  secretKeyX: Uint8Array;
};

export type AvatarUrls = {
  original_url: string | null;
  original_list_url: string | null;
  terminal_url: string | null;
  terminal_list_url: string | null;
};

export type OAuthProviderInfo = { id: 'google' | 'yandex'; name: string };

/** What an OAuth flow may do inside the provider. */
export type OAuthHost = {
  establishSession: (session: { userId: string; username: string; email: string; token: string; publicKey?: string }) => Promise<void>;
  setMessage: (message: string) => void;
  setBoot: (key: BootItemKey, state: BootItemState, detail?: string) => void;
  resetBoot: () => void;
  /** A failed attempt takes the boot overlay away, so the sign-in screen shows the message. */
  hideBoot: () => void;
  setBusy: (provider: string | null) => void;
  /** Asks the person in the browser whether the desktop that shows `code` may take the session. */
  confirmHandoff: (code: string) => Promise<boolean>;
};

export type OAuthDriver = {
  providers: OAuthProviderInfo[];
  submit: (provider: string, legalAccepted: unknown, host: OAuthHost) => Promise<void>;
  /** Runs once at mount: finishes a provider callback found in the address. */
  resume?: (host: OAuthHost) => Promise<void>;
};

export type AuthEnvironment = {
  api: AuthApi;
  loadCrypto: () => Promise<void>;
  readIdentity: () => Promise<IdentityRow | null>;
  saveIdentity: (row: IdentityRow) => Promise<void>;
  /** Null when the stored keys do not fit together (the user must sign in again). */
  buildKeys: (row: IdentityRow) => Promise<AuthKeys | null>;
  setActiveUserId: (userId: string | null) => void | Promise<void>;
  forgetIdentitySecret: () => Promise<void>;
  setAtRestKey: (keys: AuthKeys | null) => void;
  clearPreviewCaches: () => Promise<void>;
  tokens: { get: () => string | null; set: (token: string) => void; clear: () => void };
  requirements: {
    cachedOpenRegistration: () => boolean;
    fetchOpenRegistration: () => Promise<boolean>;
    checkClientRequirements: () => void | Promise<void>;
    onBlocked: (listener: (block: ClientVersionBlock) => void) => () => void;
  };
  boot: {
    phase: Observable<BootPhase>;
    mode: Observable<BootOverlayMode>;
    deploying: Observable<boolean>;
    clearDeploying: () => void;
    setModeFull: () => void;
    clearAfterUpdateLoad: () => void;
  };
  /** Caches that belong to the session (workspace list, signed download URLs). */
  forgetSessionCaches: () => void;
  clearAppBadge: () => void;
  removePushRegistrations: (token: string | null) => Promise<void>;
  isSecondEdition: () => boolean;
  isDesktop: () => boolean;
  openExternal: (url: string) => void;
  trackGoal: (goal: string, params: Record<string, string>) => void;
  oauth: OAuthDriver | null;
  location: { current: () => URL; replace: (address: string) => void };
  /** The window's session-unauthorized event. */
  onSessionUnauthorized: (listener: () => void) => () => void;
};
