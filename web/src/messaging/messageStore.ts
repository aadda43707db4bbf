// The cached messages, the outbox, the sync cursors and the contacts of the active user: the one
// face of the store. Every writer of a message row goes through `put_message` / `patch_message`
// (messageWrites), whose merge makes the result independent of the order in which partial copies
// of a message arrive; this file holds the reads.
import { open_user_db } from './db';
import { normalize_row } from './messageMerge';
import { delete_rows, rewrite_rows, warn_row } from './messageWrites';
import { after_newest_of, compare_rows } from './ordering';
import { is_consistent_row, is_persona_row } from './rowRules';
import { UNREAD_COUNTS_STORE, unread_map, type UnreadCountRow } from './unreadCounts';
import type { ConversationKey, LocalMessageRow } from './types';

export { is_consistent_row, is_row_deleted, row_surface, is_persona_row, type RowSurface } from './rowRules';
export { may_merge, merge_message_rows, filter_patch } from './messageMerge';
export { put_message, put_messages, patch_message, delete_message, mark_conversation_seen } from './messageWrites';
export { OUTBOX_LIMIT, OUTBOX_FULL, outbox_list, outbox_list_for, outbox_get, outbox_put, outbox_delete } from './outboxStore';
export {
  get_sync_cursor,
  advance_sync_cursor,
  advance_sync_cursor_if_next,
  step_sync_cursor,
  type SyncCursorStep,
  get_dm_migration_progress,
  set_dm_migration_progress,
} from './cursors';
export { put_contact, replace_all_contacts, list_contacts, get_contact, delete_contact } from './contactsStore';
export { compare_rows };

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

/**
 * Every row of one conversation, ascending. It reads the whole conversation, which takes seconds
 * for a long chat: start-up and opening a chat use the pages below.
 */
export async function list_messages_for(key: ConversationKey): Promise<LocalMessageRow[]> {
  const db = await open_user_db();
  const rows = await db.getAllFromIndex('messages', 'by-peer', key);
  return settle_read_rows(rows).sort(compare_rows);
}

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
  return walk_newest_first(key, after_newest_of(key), false, n, () => true);
}

/** The newest `n` rows strictly before (time, id), ascending. */
export function page_older_messages(key: ConversationKey, beforeTime: number, beforeId: string, n: number): Promise<LocalMessageRow[]> {
  return walk_newest_first(key, [key, beforeTime, beforeId], true, n, () => true);
}

/** The newest row of a conversation that the chat list may show (persona rows belong elsewhere). */
export async function latest_visible_message(key: ConversationKey): Promise<LocalMessageRow | undefined> {
  const [row] = await walk_newest_first(key, after_newest_of(key), false, 1, (r) => !is_persona_row(r));
  return row;
}

/**
 * Unread incoming direct-chat rows per conversation; topic counts come from the server. The
 * counts are kept as rows are written, so this reads one small store whatever the cache holds.
 */
export async function count_unread_by_conversation(): Promise<Map<ConversationKey, number>> {
  const db = await open_user_db();
  return unread_map((await db.getAll(UNREAD_COUNTS_STORE)) as UnreadCountRow[]);
}
