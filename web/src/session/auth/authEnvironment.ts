// Everything the authentication provider needs from the rest of the client, as one object. The
// app passes the real modules (session core, messaging databases, shell boot values); tests pass
// fakes, which is what lets the provider's whole state machine run in Vitest.
import type { AuthApi } from './authApi';
import type { BootItemKey, BootItemState } from './bootChecklist';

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

export type ClientVersionBlock = {
  code: 'CLIENT_VERSION_REQUIRED' | 'CLIENT_VERSION_INVALID' | 'CLIENT_VERSION_TOO_LOW';
  minVersion: string;
  updateUrl: string | null;
};

export type BootPhaseValue = { phase: string; detail: string };
export type OverlayMode = 'full' | 'post-sw-restart' | 'sw-update-only';

/** A page-wide observable value of the shell's boot flow. */
export type Observable<T> = { get: () => T; subscribe: (listener: () => void) => () => void };

export type OAuthProviderInfo = { id: 'google' | 'yandex'; name: string };

/** What an OAuth flow may do inside the provider. */
export type OAuthHost = {
  establishSession: (session: { userId: string; username: string; email: string; token: string; publicKey?: string }) => Promise<void>;
  setMessage: (message: string) => void;
  setBoot: (key: BootItemKey, state: BootItemState, detail?: string) => void;
  resetBoot: () => void;
  setBusy: (provider: string | null) => void;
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
  /** Fails with the messaging core's texts when the stored keys do not fit together. */
  buildKeys: (row: IdentityRow) => Promise<AuthKeys>;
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
    phase: Observable<BootPhaseValue>;
    mode: Observable<OverlayMode>;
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

/** The texts by which the messaging core reports stored keys that do not fit together. */
const STALE_KEY_FRAGMENTS = [
  'stored Ed25519 seed does not match public key',
  'invalid Ed25519 secret key length',
  'invalid Ed25519 public key length',
];

export function is_stale_key_error(error: unknown): boolean {
  const message = error instanceof Error ? error.message : String(error);
  return STALE_KEY_FRAGMENTS.some((fragment) => message.includes(fragment));
}
