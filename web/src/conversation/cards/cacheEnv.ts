import { get_at_rest_key, open_at_rest, open_user_db, seal_at_rest, type UserDb } from '../core';

/** What the two preview caches need from the device; tests give their own. */
export type CacheEnv = {
  db(): Promise<UserDb>;
  /** Null while the device holds no key pair: then nothing is stored or read. */
  key(): Uint8Array | null;
  seal(plain: Uint8Array, key: Uint8Array): Uint8Array;
  open(sealed: Uint8Array, key: Uint8Array): Uint8Array;
  now(): number;
};

export const live_cache_env: CacheEnv = {
  db: () => open_user_db(),
  key: () => get_at_rest_key(),
  seal: (plain, key) => seal_at_rest(plain, key),
  open: (sealed, key) => open_at_rest(sealed, key),
  now: () => Date.now(),
};
