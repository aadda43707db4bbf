// The legacy encrypted direct-message form: the envelope boxed once to the peer and once to the
// user's own key, so both sides can open their copy.
import type { IdentityKeys } from '../sodium';
import { base64_to_bytes, box_encrypt_text, bytes_to_base64, initSodium } from '../sodium';
import type { StoredContact } from '../types';

export type LegacyBoxes = { nonce: string; ciphertext: string; sender_nonce: string; sender_ciphertext: string };

/** The contact's X25519 public key, or null when it has none usable. */
export function contact_public_key_x(contact: StoredContact | undefined): Uint8Array | null {
  const key = contact?.public_key_x;
  if (typeof key !== 'string' || key === '') return null;
  try {
    const bytes = base64_to_bytes(key);
    return bytes.length === 32 ? bytes : null;
  } catch {
    return null;
  }
}

export async function box_for_both(text: string, peerKeyX: Uint8Array, keys: IdentityKeys): Promise<LegacyBoxes> {
  await initSodium();
  const toPeer = box_encrypt_text(text, peerKeyX, keys.secretKeyX);
  const toSelf = box_encrypt_text(text, keys.publicKeyX, keys.secretKeyX);
  return {
    nonce: bytes_to_base64(toPeer.nonce),
    ciphertext: bytes_to_base64(toPeer.ciphertext),
    sender_nonce: bytes_to_base64(toSelf.nonce),
    sender_ciphertext: bytes_to_base64(toSelf.ciphertext),
  };
}
