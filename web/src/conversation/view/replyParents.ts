import { envelope_reply_target, type LocalMessageRow } from '../core';

/** Absent when the row replies to nothing; null when its parent is not loaded. */
export function reply_parent_of(row: LocalMessageRow, rowsById: ReadonlyMap<string, LocalMessageRow>): LocalMessageRow | null | undefined {
  if (!row.plaintext.includes('reply_to')) return undefined;
  const target = envelope_reply_target(row.plaintext);
  if (!target) return undefined;
  return rowsById.get(target) ?? null;
}
