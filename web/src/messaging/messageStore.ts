// The cached messages, the outbox, the sync cursors and the contacts of the active user.
// Every writer of a message row goes through `put_message` / `patch_message`, whose merge makes the
// result independent of the order in which partial copies of a message arrive.

import { open_user_db, get_active_user, META_DM_MIGRATION_PROGRESS, META_SYNC_LAST_SEQ } from './db';
import { is_non_direct_key, is_topic_key, MAIN_AI_BOT_USER_ID, SIGMA_AI_BOT_USER_ID } from './conversation';
import { is_deleted_envelope, normalize_topic_plaintext, parse_envelope, tombstone_envelope } from './envelope';
import { compare_rows } from './ordering';
import type { ConversationKey, LocalMessageRow, OutboxEntry, StoredContact } from './types';

const TOMBSTONE = tombstone_envelope();

// ---------------------------------------------------------------------------------------------
// Row rules

export function is_consistent_row(row: Pick<LocalMessageRow, 'peerId' | 'from_id' | 'to_id'>): boolean {
  if (typeof row.peerId !== 'string') return false;
  return is_non_direct_key(row.peerId) || row.from_id === row.peerId || row.to_id === row.peerId;
}

export function is_row_deleted(row: Pick<LocalMessageRow, 'deleted' | 'plaintext'>): boolean {
  if (row.deleted === true) return true;
  // Cheap test first: counting and seen marks look at every row of large conversations.
  return typeof row.plaintext === 'string' && row.plaintext.includes('"deleted"') && is_deleted_envelope(row.plaintext);
}

export type RowSurface = 'dm' | 'sigma' | 'studio_vessa';

const surfaces = new WeakMap<LocalMessageRow, RowSurface | null>();

/** Which assistant conversation a row belongs to; null for rows with neither bot. */
export function row_surface(row: LocalMessageRow): RowSurface | null {
  const known = surfaces.get(row);
  if (known !== undefined) return known;
  let surface: RowSurface | null;
  if (row.from_id === SIGMA_AI_BOT_USER_ID || row.to_id === SIGMA_AI_BOT_USER_ID) surface = 'sigma';
  else if (row.from_id !== MAIN_AI_BOT_USER_ID && row.to_id !== MAIN_AI_BOT_USER_ID) surface = null;
  else if (row.plaintext.includes('studio_vessa') && is_persona_envelope(row.plaintext)) surface = 'studio_vessa';
  else surface = 'dm';
  surfaces.set(row, surface);
  return surface;
}

function is_persona_envelope(text: string): boolean {
  const meta = parse_envelope(text)?.meta;
  return typeof meta === 'object' && meta !== null && (meta as { ai_surface?: unknown }).ai_surface === 'studio_vessa';
}

/** Rows of the studio persona's chat, kept apart from the main bot's chat. */
export function is_persona_row(row: LocalMessageRow): boolean {
  return row_surface(row) === 'studio_vessa';
}

export { compare_rows };

function without_undefined<T extends object>(row: T): T {
  const out = {} as T;
  for (const [key, value] of Object.entries(row)) if (value !== undefined) (out as Record<string, unknown>)[key] = value;
  return out;
}

function normalize_row(row: LocalMessageRow): LocalMessageRow {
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
    const first = incomingDeleted ? { ...incoming, plaintext: TOMBSTONE, deleted: true } : { ...incoming };
    return normalize_row(first);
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

function warn_row(reason: string, row: Partial<LocalMessageRow>): void {
  // Ids only: bodies never go to the log.
  console.warn(`message store: ${reason}`, { id: row.id, peerId: row.peerId });
}

// ---------------------------------------------------------------------------------------------
// Messages

/** Merges a copy of a message into the store; null when the copy was refused. */
export async function put_message(row: LocalMessageRow): Promise<LocalMessageRow | null> {
  if (!is_consistent_row(row)) {
    warn_row('rejected inconsistent row', row);
    return null;
  }
  const db = await open_user_db();
  const activeUser = get_active_user();
  const tx = db.transaction('messages', 'readwrite');
  const stored = await tx.store.get(row.id);
  if (stored && !may_merge(stored, row)) {
    warn_row('refused a copy naming another sender or conversation', row);
    await tx.done;
    return null;
  }
  const merged = merge_message_rows(stored, row, activeUser);
  if (!is_consistent_row(merged)) {
    warn_row('refused a copy that makes the row inconsistent', row);
    await tx.done;
    return null;
  }
  await tx.store.put(merged);
  await tx.done;
  return merged;
}

/**
 * `put_message` for a batch (a history page, a sync page): the same merge for every row, in one
 * transaction. Results in the order of the input; null where a row was refused.
 */
export async function put_messages(rows: LocalMessageRow[]): Promise<Array<LocalMessageRow | null>> {
  if (rows.length === 0) return [];
  const db = await open_user_db();
  const activeUser = get_active_user();
  const tx = db.transaction('messages', 'readwrite');
  // Rows of the same id in one batch merge in input order, like consecutive put_message calls.
  const pending = new Map<string, Promise<LocalMessageRow | undefined>>();
  const results = rows.map((row) => {
    if (!is_consistent_row(row)) {
      warn_row('rejected inconsistent row', row);
      return Promise.resolve(null);
    }
    const previous = pending.get(row.id) ?? tx.store.get(row.id);
    const result = previous.then(async (stored) => {
      if (stored && !may_merge(stored, row)) {
        warn_row('refused a copy naming another sender or conversation', row);
        return null;
      }
      const merged = merge_message_rows(stored, row, activeUser);
      if (!is_consistent_row(merged)) {
        warn_row('refused a copy that makes the row inconsistent', row);
        return null;
      }
      await tx.store.put(merged);
      return merged;
    });
    pending.set(row.id, result.then((merged) => merged ?? previous));
    return result;
  });
  const [written] = await Promise.all([Promise.all(results), tx.done]);
  return written;
}

/** Merges a partial change into a stored row; null when there is no such row or it was refused. */
export async function patch_message(id: string, patch: Partial<LocalMessageRow>): Promise<LocalMessageRow | null> {
  const db = await open_user_db();
  const activeUser = get_active_user();
  const tx = db.transaction('messages', 'readwrite');
  const stored = await tx.store.get(id);
  if (!stored) {
    await tx.done;
    return null;
  }
  if (!may_merge(stored, patch)) {
    warn_row('refused a patch naming another sender or conversation', { id, peerId: patch.peerId });
    await tx.done;
    return null;
  }
  const merged = merge_message_rows(stored, { ...stored, ...filter_patch(stored, patch), id }, activeUser);
  if (!is_consistent_row(merged)) {
    warn_row('refused a patch that makes the row inconsistent', merged);
    await tx.done;
    return null;
  }
  await tx.store.put(merged);
  await tx.done;
  return merged;
}

async function delete_rows(ids: string[]): Promise<void> {
  if (ids.length === 0) return;
  const db = await open_user_db();
  const tx = db.transaction('messages', 'readwrite');
  await Promise.all([...ids.map((id) => tx.store.delete(id)), tx.done]);
}

async function rewrite_rows(rows: LocalMessageRow[]): Promise<void> {
  if (rows.length === 0) return;
  const db = await open_user_db();
  const tx = db.transaction('messages', 'readwrite');
  await Promise.all([
    ...rows.map(async (row) => {
      // Only the text is normalised: a writer may have changed the row since it was read.
      const current = await tx.store.get(row.id);
      if (current && current.plaintext !== row.plaintext) await tx.store.put({ ...current, plaintext: normalize_topic_plaintext(current.plaintext) });
    }),
    tx.done,
  ]);
}

function purge_in_background(rows: LocalMessageRow[]): void {
  if (rows.length === 0) return;
  for (const row of rows) warn_row('purged inconsistent row', row);
  delete_rows(rows.map((row) => row.id)).catch((error) => console.warn('message store: purge failed', error));
}

/** Splits read rows into the consistent, normalised ones; purges and rewrites in the background. */
function settle_read_rows(rows: LocalMessageRow[]): LocalMessageRow[] {
  const good: LocalMessageRow[] = [];
  const bad: LocalMessageRow[] = [];
  const changed: LocalMessageRow[] = [];
  for (const row of rows) {
    if (!is_consistent_row(row)) {
      bad.push(row);
      continue;
    }
    const normalized = normalize_row(row);
    if (normalized !== row) changed.push(normalized);
    good.push(normalized);
  }
  purge_in_background(bad);
  if (changed.length > 0) rewrite_rows(changed).catch((error) => console.warn('message store: rewrite failed', error));
  return good;
}

export async function get_message(id: string): Promise<LocalMessageRow | undefined> {
  const db = await open_user_db();
  const row = await db.get('messages', id);
  if (!row) return undefined;
  if (!is_consistent_row(row)) {
    warn_row('purged inconsistent row', row);
    await delete_rows([row.id]);
    return undefined;
  }
  const normalized = normalize_row(row);
  if (normalized !== row) await rewrite_rows([normalized]);
  return normalized;
}

/** Every row of one conversation, ascending. */
export async function list_messages_for(key: ConversationKey): Promise<LocalMessageRow[]> {
  const db = await open_user_db();
  const rows = await db.getAllFromIndex('messages', 'by-peer', key);
  return settle_read_rows(rows).sort(compare_rows);
}

const MAX_SORT_ID = '\uffff';

async function walk_newest_first(
  key: ConversationKey,
  upper: [string, number, string],
  upperOpen: boolean,
  n: number,
  accept: (row: LocalMessageRow) => boolean,
): Promise<LocalMessageRow[]> {
  if (n <= 0) return [];
  const db = await open_user_db();
  const range = IDBKeyRange.bound([key, 0, ''], upper, false, upperOpen);
  const collected: LocalMessageRow[] = [];
  const bad: LocalMessageRow[] = [];
  const tx = db.transaction('messages', 'readonly');
  let cursor = await tx.store.index('by-peer-sort').openCursor(range, 'prev');
  while (cursor && collected.length < n) {
    const row = cursor.value;
    if (!is_consistent_row(row)) bad.push(row);
    else if (accept(row)) collected.push(row);
    cursor = await cursor.continue();
  }
  await tx.done;
  purge_in_background(bad);
  return settle_read_rows(collected.reverse());
}

/** The newest `n` rows of a conversation, ascending. */
export function page_latest_messages(key: ConversationKey, n: number): Promise<LocalMessageRow[]> {
  return walk_newest_first(key, [key, Number.MAX_SAFE_INTEGER, MAX_SORT_ID], false, n, () => true);
}

/** The newest `n` rows strictly before (time, id), ascending. */
export function page_older_messages(key: ConversationKey, beforeTime: number, beforeId: string, n: number): Promise<LocalMessageRow[]> {
  return walk_newest_first(key, [key, beforeTime, beforeId], true, n, () => true);
}

/** The newest row of a conversation that the chat list may show (persona rows belong elsewhere). */
export async function latest_visible_message(key: ConversationKey): Promise<LocalMessageRow | undefined> {
  const [row] = await walk_newest_first(key, [key, Number.MAX_SAFE_INTEGER, MAX_SORT_ID], false, 1, (r) => !is_persona_row(r));
  return row;
}

function counts_as_unread(row: LocalMessageRow): boolean {
  return (
    row.from_id === row.peerId &&
    row.seenLocal !== true &&
    row.read !== true &&
    is_consistent_row(row) &&
    !is_row_deleted(row) &&
    !is_persona_row(row)
  );
}

/** Unread incoming direct-chat rows per conversation; topic counts come from the server. */
export async function count_unread_by_conversation(): Promise<Map<ConversationKey, number>> {
  const db = await open_user_db();
  const counts = new Map<ConversationKey, number>();
  const rows = await db.getAll('messages');
  for (const row of rows) {
    if (counts_as_unread(row)) counts.set(row.peerId, (counts.get(row.peerId) ?? 0) + 1);
  }
  return counts;
}

/** Marks up to `limit` unseen incoming rows as seen; their ids, newest first. */
export async function mark_conversation_seen(key: ConversationKey, limit = 2000): Promise<string[]> {
  const db = await open_user_db();
  const ids: string[] = [];
  if (limit <= 0) return ids;
  const tx = db.transaction('messages', 'readwrite');
  const range = IDBKeyRange.bound([key, 0, ''], [key, Number.MAX_SAFE_INTEGER, MAX_SORT_ID]);
  let cursor = await tx.store.index('by-peer-sort').openCursor(range, 'prev');
  while (cursor && ids.length < limit) {
    const row = cursor.value;
    if (!is_consistent_row(row)) {
      warn_row('purged inconsistent row', row);
      await cursor.delete();
    } else if (row.from_id === key && !is_row_deleted(row) && row.seenLocal !== true && row.read !== true) {
      await cursor.update({ ...row, seenLocal: true });
      ids.push(row.id);
    }
    cursor = await cursor.continue();
  }
  await tx.done;
  return ids;
}

export async function delete_message(id: string): Promise<void> {
  const db = await open_user_db();
  await db.delete('messages', id);
}

// ---------------------------------------------------------------------------------------------
// Outbox

export const OUTBOX_LIMIT = 100;
export const OUTBOX_FULL = 'outbox full';

export async function outbox_list(): Promise<OutboxEntry[]> {
  const db = await open_user_db();
  return (await db.getAll('outbox')).sort(compare_rows);
}

export async function outbox_list_for(key: ConversationKey): Promise<OutboxEntry[]> {
  const db = await open_user_db();
  const range = IDBKeyRange.bound([key, -Infinity, ''], [key, Infinity, MAX_SORT_ID]);
  return (await db.getAllFromIndex('outbox', 'by-peer-sort', range)).sort(compare_rows);
}

export async function outbox_get(id: string): Promise<OutboxEntry | undefined> {
  const db = await open_user_db();
  return db.get('outbox', id);
}

/** Stores an entry; a new one beyond the 100th fails with "outbox full", rewrites always pass. */
export async function outbox_put(entry: OutboxEntry): Promise<void> {
  const db = await open_user_db();
  // Count and write in one transaction, so two senders cannot both take the last place.
  const tx = db.transaction('outbox', 'readwrite');
  const existing = await tx.store.getKey(entry.id);
  if (existing === undefined && (await tx.store.count()) >= OUTBOX_LIMIT) {
    tx.abort();
    await tx.done.catch(() => undefined);
    throw new Error(OUTBOX_FULL);
  }
  await tx.store.put(entry);
  await tx.done;
}

export async function outbox_delete(id: string): Promise<void> {
  const db = await open_user_db();
  await db.delete('outbox', id);
}

// ---------------------------------------------------------------------------------------------
// Cursors

function stored_count(value: unknown): number {
  const n = typeof value === 'object' && value !== null ? (value as { value?: unknown }).value : undefined;
  return typeof n === 'number' && Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
}

function floor_at_zero(n: number): number {
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0;
}

export async function get_sync_cursor(): Promise<number> {
  const db = await open_user_db();
  return stored_count(await db.get('meta', META_SYNC_LAST_SEQ));
}

/** Raises the cursor to ⌊n⌋ when that is higher; the cursor never goes down. Returns the new value. */
export async function advance_sync_cursor(n: number): Promise<number> {
  const db = await open_user_db();
  const tx = db.transaction('meta', 'readwrite');
  const current = stored_count(await tx.store.get(META_SYNC_LAST_SEQ));
  const next = Math.max(current, floor_at_zero(n));
  if (next !== current) await tx.store.put({ value: next }, META_SYNC_LAST_SEQ);
  await tx.done;
  return next;
}

/**
 * Raises the cursor to `seq` only when `seq` directly follows it (live frames: a gap means events
 * were missed and must be replayed before the cursor moves). True when it moved.
 */
export async function advance_sync_cursor_if_next(seq: number): Promise<boolean> {
  const db = await open_user_db();
  const tx = db.transaction('meta', 'readwrite');
  const current = stored_count(await tx.store.get(META_SYNC_LAST_SEQ));
  const moved = floor_at_zero(seq) === current + 1;
  if (moved) await tx.store.put({ value: current + 1 }, META_SYNC_LAST_SEQ);
  await tx.done;
  return moved;
}

export async function get_dm_migration_progress(): Promise<number> {
  const db = await open_user_db();
  return stored_count(await db.get('meta', META_DM_MIGRATION_PROGRESS));
}

export async function set_dm_migration_progress(n: number): Promise<void> {
  const db = await open_user_db();
  await db.put('meta', { value: floor_at_zero(n) }, META_DM_MIGRATION_PROGRESS);
}

// ---------------------------------------------------------------------------------------------
// Contacts

export async function put_contact(contact: StoredContact): Promise<void> {
  const db = await open_user_db();
  await db.put('contacts', contact);
}

/** Replaces the whole list in one transaction: contacts missing from it are deleted. */
export async function replace_all_contacts(contacts: StoredContact[]): Promise<void> {
  const db = await open_user_db();
  const keep = new Set(contacts.map((c) => c.user_id));
  const tx = db.transaction('contacts', 'readwrite');
  const storedIds = await tx.store.getAllKeys();
  await Promise.all([
    ...storedIds.filter((id) => !keep.has(id)).map((id) => tx.store.delete(id)),
    ...contacts.map((c) => tx.store.put(c)),
    tx.done,
  ]);
}

export async function list_contacts(): Promise<StoredContact[]> {
  const db = await open_user_db();
  return db.getAll('contacts');
}

export async function get_contact(userId: string): Promise<StoredContact | undefined> {
  const db = await open_user_db();
  return db.get('contacts', userId);
}

export async function delete_contact(userId: string): Promise<void> {
  const db = await open_user_db();
  await db.delete('contacts', userId);
}
