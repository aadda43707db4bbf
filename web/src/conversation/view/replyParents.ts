import { envelope_reply_target, type LocalMessageRow } from '../core';

/** The id the row replies to, or null when it replies to nothing. */
export function reply_target_of(row: LocalMessageRow): string | null {
  if (!row.plaintext.includes('reply_to')) return null;
  return envelope_reply_target(row.plaintext) || null;
}
