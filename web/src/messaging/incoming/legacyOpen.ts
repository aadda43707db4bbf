// Opening a legacy encrypted direct message from a frame (relays and edits).
import { parse_envelope } from '../envelope';
import { contact_public_key_x } from '../sending/legacyBox';
import { base64_to_bytes, box_decrypt_text, initSodium, type IdentityKeys } from '../sodium';
import type { StoredContact } from '../types';

export const LEGACY_UNAVAILABLE_TEXT = '[legacy e2e message unavailable]';
export const LEGACY_NO_KEYS_ERROR = 'Получено legacy E2E-сообщение, но локальные ключи недоступны.';
export const LEGACY_OPEN_ERROR = 'Не удалось расшифровать сообщение (неверные ключи или повреждённые данные).';

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export function is_reaction_body(body: string): boolean {
  return parse_envelope(body)?.content_type === 'reaction';
}

/** The opened text, or null when a field is missing or the box does not open. */
export async function open_from(ciphertext: unknown, nonce: unknown, otherKey: Uint8Array | null, keys: IdentityKeys): Promise<string | null> {
  if (!text(ciphertext) || !text(nonce) || !otherKey) return null;
  try {
    await initSodium();
    return box_decrypt_text(base64_to_bytes(text(ciphertext)), base64_to_bytes(text(nonce)), otherKey, keys.secretKeyX);
  } catch {
    return null;
  }
}

export function contact_key(contact: StoredContact | undefined): Uint8Array | null {
  return contact_public_key_x(contact);
}
