// The outbox: messages waiting to be sent, at most OUTBOX_LIMIT of them.
import { open_user_db } from './db';
import { compare_rows, MAX_SORT_ID } from './ordering';
import type { ConversationKey, OutboxEntry } from './types';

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
