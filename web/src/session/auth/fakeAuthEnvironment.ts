// A fake environment for the authentication provider's tests and the shell's: storage, identity
// and service answers live in plain variables the test can read and change.
import { vi } from 'vitest';
import type { AuthApi } from './authApi';
import type { Observable } from '../../shell';
import type { AuthEnvironment, AuthKeys, ClientVersionBlock, IdentityRow } from './authEnvironment';

export function observable<T>(initial: T): Observable<T> & { set: (value: T) => void } {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set: (next) => {
      value = next;
      listeners.forEach((l) => l());
    },
  };
}

export const ann: IdentityRow = {
  userId: 'u-ann',
  username: 'ann',
  email: 'ann@example.com',
  publicKeyEdB64: 'PUB',
  secretKeyEdB64: '',
};

const fakeKeys = (username: string): AuthKeys => ({
  userId: 'u-ann',
  username,
  publicKeyEd: new Uint8Array(32),
  secretKeyEd: new Uint8Array(64),
  publicKeyX: new Uint8Array(32),
  secretKeyX: new Uint8Array(32),
});

export function make_env(options: { stored?: IdentityRow | null; token?: string | null; address?: string; api?: Partial<AuthApi> } = {}) {
  let stored = options.stored ?? null;
  let token = options.token ?? null;
  let url = new URL(options.address ?? '/', 'http://127.0.0.1:8787');
  const unauthorized = new Set<() => void>();
  const blocked = new Set<(block: ClientVersionBlock) => void>();
  const deploying = observable(false);
  const api: AuthApi = {
    inviteCheck: vi.fn(async () => true),
    register: vi.fn(async () => ({ kind: 'verification' as const, email_verification_required: true, email_sent: true })),
    login: vi.fn(async () => ({ token: 'T-new', user_id: 'u-ann', username: 'ann' })),
    verifyEmailRequest: vi.fn(async () => {}),
    verifyEmailConfirm: vi.fn(async () => ({ already_verified: false })),
    passwordResetRequest: vi.fn(async () => {}),
    passwordResetConfirm: vi.fn(async () => {}),
    renameUsername: vi.fn(async (name: string) => name),
    ...options.api,
  };
  const env: AuthEnvironment = {
    api,
    loadCrypto: vi.fn(async () => {}),
    readIdentity: vi.fn(async () => stored),
    saveIdentity: vi.fn(async (row: IdentityRow) => {
      stored = row;
    }),
    buildKeys: vi.fn(async (row: IdentityRow) => {
      if (row.secretKeyEdB64 === 'BAD') return null;
      return fakeKeys(row.username);
    }),
    setActiveUserId: vi.fn(),
    forgetIdentitySecret: vi.fn(async () => {
      if (stored) stored = { ...stored, secretKeyEdB64: '' };
    }),
    setAtRestKey: vi.fn(),
    clearPreviewCaches: vi.fn(async () => {}),
    tokens: {
      get: () => token,
      set: (next) => {
        token = next;
      },
      clear: () => {
        token = null;
      },
    },
    requirements: {
      cachedOpenRegistration: () => false,
      fetchOpenRegistration: vi.fn(async () => false),
      checkClientRequirements: vi.fn(),
      onBlocked: (listener) => {
        blocked.add(listener);
        return () => blocked.delete(listener);
      },
    },
    boot: {
      phase: observable({ phase: 'desktop', detail: '' }),
      mode: observable<'full'>('full'),
      deploying,
      clearDeploying: () => deploying.set(false),
      setModeFull: vi.fn(),
      clearAfterUpdateLoad: vi.fn(),
    },
    forgetSessionCaches: vi.fn(),
    clearAppBadge: vi.fn(),
    removePushRegistrations: vi.fn(async () => {}),
    isSecondEdition: () => false,
    isDesktop: () => true,
    openExternal: vi.fn(),
    trackGoal: vi.fn(),
    oauth: null,
    location: {
      current: () => url,
      replace: (address) => {
        url = new URL(address, url);
      },
    },
    onSessionUnauthorized: (listener) => {
      unauthorized.add(listener);
      return () => unauthorized.delete(listener);
    },
  };
  return {
    env,
    api,
    deploying,
    stored: () => stored,
    token: () => token,
    address: () => `${url.pathname}${url.search}${url.hash}`,
    expireSession: () => unauthorized.forEach((l) => l()),
    blockVersion: (block: ClientVersionBlock) => blocked.forEach((l) => l(block)),
  };
}

