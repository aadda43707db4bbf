// Thin layer over libsodium's web build. The build is large, so it is imported on demand and lands
// in a chunk of its own; everything here that needs it runs only after `initSodium` resolved.

import { base64_to_bytes } from '../host';
import type { AuthKeys } from '../session';

type Sodium = typeof import('libsodium-wrappers');

let instance: Sodium | null = null;
let loading: Promise<Sodium> | null = null;

export async function initSodium(): Promise<void> {
  if (instance) return;
  if (!loading) {
    loading = import('./lib/sodium').then(async (module) => {
      const lib = module.default as Sodium;
      await lib.ready;
      instance = lib;
      return lib;
    });
    // A failed load (offline chunk fetch) may be retried by the next caller.
    loading.catch(() => {
      loading = null;
    });
  }
  await loading;
}

export function sodium(): Sodium {
  if (!instance) throw new Error('libsodium not ready — call initSodium()');
  return instance;
}

// Standard alphabet with "=" fill, without libsodium so that it works before it loads.
export { base64_to_bytes, bytes_to_base64 } from '../host';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });

/** The user's key pair in memory, as the session holds it. */
export type IdentityKeys = AuthKeys;

/** The stored keys do not fit together (or have the wrong size): the user must sign in again. */
export class StoredKeysMismatchError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'StoredKeysMismatchError';
  }
}

function bytes_equal(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let diff = 0;
  for (let i = 0; i < a.length; i++) diff |= a[i] ^ b[i];
  return diff === 0;
}

/** Builds the in-memory keys from the stored pair; the client never creates a pair itself. */
export function derive_identity_keys(userId: string, username: string, publicKeyB64: string, secretKeyB64: string): IdentityKeys {
  const s = sodium();
  const publicKeyEd = base64_to_bytes(publicKeyB64);
  const secret = base64_to_bytes(secretKeyB64);
  if (publicKeyEd.length !== s.crypto_sign_PUBLICKEYBYTES) {
    throw new StoredKeysMismatchError(`invalid Ed25519 public key length (${publicKeyEd.length} bytes; expected ${s.crypto_sign_PUBLICKEYBYTES})`);
  }
  let secretKeyEd: Uint8Array;
  if (secret.length === s.crypto_sign_SECRETKEYBYTES) {
    secretKeyEd = secret;
  } else if (secret.length === s.crypto_sign_SEEDBYTES) {
    const pair = s.crypto_sign_seed_keypair(secret);
    if (!bytes_equal(pair.publicKey, publicKeyEd)) {
      throw new StoredKeysMismatchError('stored Ed25519 seed does not match public key — sign in again');
    }
    secretKeyEd = pair.privateKey;
  } else {
    throw new StoredKeysMismatchError(
      `invalid Ed25519 secret key length (${secret.length} bytes; expected ${s.crypto_sign_SECRETKEYBYTES} or ${s.crypto_sign_SEEDBYTES}-byte seed) — sign in again or clear site data`,
    );
  }
  return {
    userId,
    username,
    publicKeyEd,
    secretKeyEd,
    publicKeyX: s.crypto_sign_ed25519_pk_to_curve25519(publicKeyEd),
    secretKeyX: s.crypto_sign_ed25519_sk_to_curve25519(secretKeyEd),
  };
}

export function sign_detached(message: Uint8Array, secretKeyEd: Uint8Array): Uint8Array {
  return sodium().crypto_sign_detached(message, secretKeyEd);
}

export function verify_detached(signature: Uint8Array, message: Uint8Array, publicKeyEd: Uint8Array): boolean {
  return sodium().crypto_sign_verify_detached(signature, message, publicKeyEd);
}

export function random_bytes(length: number): Uint8Array {
  return sodium().randombytes_buf(length);
}

/** BLAKE2b with a 32-byte output, keyed when a key is given. */
export function generic_hash(message: Uint8Array, key: Uint8Array | null = null): Uint8Array {
  return sodium().crypto_generichash(32, message, key);
}

export function box_encrypt_text(text: string, peerPublicKeyX: Uint8Array, ownSecretKeyX: Uint8Array): { nonce: Uint8Array; ciphertext: Uint8Array } {
  const s = sodium();
  const nonce = s.randombytes_buf(s.crypto_box_NONCEBYTES);
  return { nonce, ciphertext: s.crypto_box_easy(encoder.encode(text), nonce, peerPublicKeyX, ownSecretKeyX) };
}

export function box_decrypt_text(ciphertext: Uint8Array, nonce: Uint8Array, otherPublicKeyX: Uint8Array, ownSecretKeyX: Uint8Array): string {
  return decoder.decode(sodium().crypto_box_open_easy(ciphertext, nonce, otherPublicKeyX, ownSecretKeyX));
}

export function secretbox_encrypt(plain: Uint8Array, key: Uint8Array): { nonce: Uint8Array; ciphertext: Uint8Array } {
  const s = sodium();
  const nonce = s.randombytes_buf(s.crypto_secretbox_NONCEBYTES);
  return { nonce, ciphertext: s.crypto_secretbox_easy(plain, nonce, key) };
}

export function secretbox_decrypt(ciphertext: Uint8Array, nonce: Uint8Array, key: Uint8Array): Uint8Array {
  return sodium().crypto_secretbox_open_easy(ciphertext, nonce, key);
}

export function secretbox_decrypt_text(ciphertext: Uint8Array, nonce: Uint8Array, key: Uint8Array): string {
  return decoder.decode(secretbox_decrypt(ciphertext, nonce, key));
}

const VAULT_KEY_LABEL = 'quen-vault-symmetric-v1';
const AT_REST_KEY_LABEL = 'quen-at-rest-cache-v1';

/** Opens legacy vault notes; one key per user, shared by all of the user's vaults. */
export function derive_vault_key(secretKeyX: Uint8Array): Uint8Array {
  return generic_hash(encoder.encode(VAULT_KEY_LABEL), secretKeyX);
}

export function derive_at_rest_key(secretKeyX: Uint8Array): Uint8Array {
  const label = encoder.encode(AT_REST_KEY_LABEL);
  const input = new Uint8Array(secretKeyX.length + label.length);
  input.set(secretKeyX, 0);
  input.set(label, secretKeyX.length);
  return generic_hash(input);
}

/** Nonce followed by the secret-box ciphertext. */
export function seal_at_rest(plain: Uint8Array, key: Uint8Array): Uint8Array {
  const { nonce, ciphertext } = secretbox_encrypt(plain, key);
  const sealed = new Uint8Array(nonce.length + ciphertext.length);
  sealed.set(nonce, 0);
  sealed.set(ciphertext, nonce.length);
  return sealed;
}

export function open_at_rest(sealed: Uint8Array, key: Uint8Array): Uint8Array {
  const s = sodium();
  const nonceBytes = s.crypto_secretbox_NONCEBYTES;
  if (sealed.length < nonceBytes + s.crypto_secretbox_MACBYTES) throw new Error('sealed blob too short');
  return s.crypto_secretbox_open_easy(sealed.subarray(nonceBytes), sealed.subarray(0, nonceBytes), key);
}

// The preview caches seal their rows with this key; while it is empty they store and return nothing.
let atRestKey: Uint8Array | null = null;

export function set_at_rest_key(secretKeyX: Uint8Array): void {
  atRestKey = derive_at_rest_key(secretKeyX);
}

export function clear_at_rest_key(): void {
  // Not zeroed in place: a cache write already holding the key must not seal under zeros.
  atRestKey = null;
}

export function get_at_rest_key(): Uint8Array | null {
  return atRestKey;
}
