// The merge of the many partial copies of one message (a local pending copy, the server's copy, a
// receipt, an edit) into the stored row, by fixed rules that make the result independent of the
// order in which the copies arrive.
import { is_topic_key } from './conversation';
import { normalize_topic_plaintext, tombstone_envelope } from './envelope';
import { is_row_deleted } from './rowRules';
import type { LocalMessageRow } from './types';

const TOMBSTONE = tombstone_envelope();

function without_undefined<T extends object>(row: T): T {
  const out = {} as T;
  for (const [key, value] of Object.entries(row)) if (value !== undefined) (out as Record<string, unknown>)[key] = value;
  return out;
}

/** Topic rows keep their text in the normalised form; other rows come back as they are. */
export function normalize_row(row: LocalMessageRow): LocalMessageRow {
  if (!is_topic_key(row.peerId) || typeof row.plaintext !== 'string') return row;
  const plaintext = normalize_topic_plaintext(row.plaintext);
  return plaintext === row.plaintext ? row : { ...row, plaintext };
}

type Flag = 'pending' | 'queued' | 'failed' | 'delivered' | 'read' | 'seenLocal';

function false_wins(a: boolean | undefined, b: boolean | undefined): boolean | undefined {
  if (a === false || b === false) return false;
  if (a === true || b === true) return true;
  return undefined;
}

function true_wins(a: boolean | undefined, b: boolean | undefined): boolean | undefined {
  if (a === true || b === true) return true;
  if (a === false || b === false) return false;
  return undefined;
}

function set_flag(row: LocalMessageRow, flag: Flag, value: boolean | undefined): void {
  if (value === undefined) delete row[flag];
  else row[flag] = value;
}

/**
 * Whether `incoming` may be merged into `stored`: message ids of direct chats are chosen by the
 * sender, so a copy that names another conversation or sender under a known id is refused.
 */
export function may_merge(stored: LocalMessageRow, incoming: Partial<LocalMessageRow>): boolean {
  if (incoming.peerId !== undefined && incoming.peerId !== stored.peerId) return false;
  if (incoming.from_id !== undefined && incoming.from_id !== stored.from_id) return false;
  return true;
}

/**
 * The merge of a newly arrived copy of a message into the stored one (no stored row: the first
 * copy). Flags never lose a confirmation; a deleted row stays deleted.
 */
export function merge_message_rows(stored: LocalMessageRow | undefined, incomingRaw: LocalMessageRow, activeUserId: string | null): LocalMessageRow {
  const incoming = without_undefined(incomingRaw);
  const incomingDeleted = is_row_deleted(incoming);
  if (!stored) {
    // `incoming` is already a copy of its own.
    return normalize_row(incomingDeleted ? { ...incoming, plaintext: TOMBSTONE, deleted: true } : incoming);
  }
  const merged: LocalMessageRow = { ...stored, ...incoming };

  const keepsLocalTime =
    activeUserId !== null && stored.from_id === activeUserId && stored.pending === true && incoming.from_id === activeUserId;
  merged.created_at = keepsLocalTime || !incoming.created_at ? stored.created_at : incoming.created_at;

  if (incomingDeleted || is_row_deleted(stored)) {
    merged.plaintext = TOMBSTONE;
    merged.deleted = true;
  } else {
    merged.plaintext = incoming.plaintext ? incoming.plaintext : stored.plaintext;
    if (stored.deleted === undefined) delete merged.deleted;
    else merged.deleted = stored.deleted;
  }

  set_flag(merged, 'pending', false_wins(stored.pending, incoming.pending));
  set_flag(merged, 'queued', false_wins(stored.queued, incoming.queued));
  set_flag(merged, 'failed', typeof incoming.failed === 'boolean' ? incoming.failed : stored.failed);
  set_flag(merged, 'delivered', true_wins(stored.delivered, incoming.delivered));
  set_flag(merged, 'read', true_wins(stored.read, incoming.read));
  set_flag(merged, 'seenLocal', true_wins(stored.seenLocal, incoming.seenLocal));
  return normalize_row(merged);
}

/** Drops the parts of a patch that would take back a confirmation or a receipt. */
export function filter_patch(stored: LocalMessageRow, patch: Partial<LocalMessageRow>): Partial<LocalMessageRow> {
  const out = without_undefined(patch);
  for (const flag of ['pending', 'queued', 'failed'] as const) {
    if (out[flag] === true && stored[flag] === false) delete out[flag];
  }
  for (const flag of ['delivered', 'read', 'seenLocal'] as const) {
    if (out[flag] === false && stored[flag] === true) delete out[flag];
  }
  return out;
}
