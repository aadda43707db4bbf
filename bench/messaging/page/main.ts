// The real message store against bare idb on a database of the same schema, in the same
// browser profile. Each write variant has a bare twin with the same transaction size: one row
// per transaction (put_message) and BATCH rows per transaction (put_messages).
import * as db from '../../../web/src/messaging/db';
import * as store from '../../../web/src/messaging/messageStore';
import type { LocalMessageRow } from '../../../web/src/messaging/types';
import { bare_put_batches, drop_user, timed } from './bareIdb';
import { CONVERSATIONS, READ_PEER, rows_for, slices } from './rows';

const PAGE = 50;
const BATCH = 1000;

export type WriteVariant = 'store-single' | 'bare-single' | 'store-batch' | 'bare-batch';
export type Reader = 'store' | 'bare';

const user_of = (tag: string, variant: WriteVariant) => `bench-${tag}-${variant}`;
// The reads run on the databases that the batch writes filled.
const read_user = (tag: string, reader: Reader) => user_of(tag, reader === 'store' ? 'store-batch' : 'bare-batch');

// As many writes in flight as the store's callers keep: one batch of single-row transactions.
const writes: Record<WriteVariant, (userId: string, rows: LocalMessageRow[]) => Promise<unknown>> = {
  'store-single': async (userId, rows) => {
    db.setActiveUserId(userId);
    for (const slice of slices(rows, BATCH)) await Promise.all(slice.map((row) => store.put_message(row)));
  },
  'bare-single': async (userId, rows) => {
    const bare = await db.open_user_db_for(userId);
    for (const slice of slices(rows, BATCH)) await Promise.all(slice.map((row) => bare.put('messages', row)));
  },
  'store-batch': async (userId, rows) => {
    db.setActiveUserId(userId);
    for (const slice of slices(rows, BATCH)) await store.put_messages(slice);
  },
  'bare-batch': (userId, rows) => bare_put_batches(userId, rows, BATCH),
};

async function bare_newest_page(userId: string): Promise<LocalMessageRow[]> {
  const bare = await db.open_user_db_for(userId);
  const range = IDBKeyRange.bound([READ_PEER, 0, ''], [READ_PEER, Number.MAX_SAFE_INTEGER, '\uffff']);
  const read = bare.transaction('messages').store.index('by-peer-sort');
  const out: LocalMessageRow[] = [];
  let cursor = await read.openCursor(range, 'prev');
  while (cursor && out.length < PAGE) {
    out.push(cursor.value);
    cursor = await cursor.continue();
  }
  return out.reverse();
}

const reads: Record<Reader, (userId: string) => Promise<LocalMessageRow[]>> = {
  store: (userId) => {
    db.setActiveUserId(userId);
    return store.page_latest_messages(READ_PEER, PAGE);
  },
  bare: bare_newest_page,
};

// The floor of a per-conversation count: one index count per conversation, no row read.
async function bare_counts(userId: string): Promise<number[]> {
  const bare = await db.open_user_db_for(userId);
  const peers = Array.from({ length: CONVERSATIONS }, (_, i) => `peer-${i}`);
  return Promise.all(peers.map((peer) => bare.countFromIndex('messages', 'by-peer', peer)));
}

const counts: Record<Reader, (userId: string) => Promise<unknown>> = {
  store: (userId) => {
    db.setActiveUserId(userId);
    return store.count_unread_by_conversation();
  },
  bare: bare_counts,
};

let rowsCache: { count: number; rows: LocalMessageRow[] } = { count: 0, rows: [] };

function rows_of(count: number): LocalMessageRow[] {
  if (rowsCache.count !== count) rowsCache = { count, rows: rows_for(count) };
  return rowsCache.rows;
}

const storeBench = {
  /** Writes `count` rows into a new database; the single-row variants' databases go at once. */
  async write(variant: WriteVariant, count: number, tag: string): Promise<number> {
    const rows = rows_of(count);
    const userId = user_of(tag, variant);
    const ms = await timed(() => writes[variant](userId, rows));
    if (variant.endsWith('-single')) await drop_user(userId);
    return ms;
  },
  /** One newest page, opening the database first: call it on a freshly loaded page. */
  firstRead: (reader: Reader, tag: string) => timed(() => reads[reader](read_user(tag, reader))),
  async warmReads(reader: Reader, tag: string, times: number): Promise<{ ms: number[]; rows: number }> {
    const userId = read_user(tag, reader);
    const ms: number[] = [];
    let rows = 0;
    for (let i = 0; i < times; i++) ms.push(await timed(async () => (rows = (await reads[reader](userId)).length)));
    return { ms, rows };
  },
  unread: (reader: Reader, tag: string) => timed(() => counts[reader](read_user(tag, reader))),
  async drop(tag: string): Promise<void> {
    for (const variant of Object.keys(writes) as WriteVariant[]) await drop_user(user_of(tag, variant));
  },
};

declare global {
  interface Window {
    storeBench: typeof storeBench;
  }
}
window.storeBench = storeBench;
