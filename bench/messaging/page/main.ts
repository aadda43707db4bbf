// Benchmark page: the real message store against a bare idb bulk insert of the same rows,
// in the same browser profile.
import * as db from '../../../web/src/messaging/db';
import { make_text_envelope } from '../../../web/src/messaging/envelope';
import * as store from '../../../web/src/messaging/messageStore';
import type { LocalMessageRow } from '../../../web/src/messaging/types';

const CONVERSATIONS = 20;
const PAGE = 50;
const BATCH = 1000;

function rows_for(count: number): LocalMessageRow[] {
  const rows: LocalMessageRow[] = [];
  const start = 1_700_000_000_000;
  for (let i = 0; i < count; i++) {
    const peer = `peer-${i % CONVERSATIONS}`;
    const incoming = i % 3 !== 0;
    rows.push({
      id: crypto.randomUUID(),
      peerId: peer,
      from_id: incoming ? peer : 'me',
      to_id: incoming ? 'me' : peer,
      created_at: start + i * 1000,
      plaintext: make_text_envelope(`message number ${i} with a little text in it`, null),
      ...(incoming ? {} : { delivered: true }),
    });
  }
  return rows;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function run(count: number) {
  const rows = rows_for(count);
  const tag = `${count}-${Date.now()}`;

  // the store: every row through put_message, its merge transaction each
  db.setActiveUserId(`bench-store-${tag}`);
  await db.open_user_db();
  let t0 = performance.now();
  for (let i = 0; i < rows.length; i += BATCH) {
    await Promise.all(rows.slice(i, i + BATCH).map((row) => store.put_message(row)));
  }
  const storePutMs = performance.now() - t0;

  // the store's batch path (history and sync pages): the same merge, one transaction per batch
  db.setActiveUserId(`bench-batch-${tag}`);
  t0 = performance.now();
  for (let i = 0; i < rows.length; i += BATCH) await store.put_messages(rows.slice(i, i + BATCH));
  const batchPutMs = performance.now() - t0;
  db.setActiveUserId(`bench-store-${tag}`);

  const pageTimes: number[] = [];
  let pageRows = 0;
  for (let i = 0; i < 15; i++) {
    t0 = performance.now();
    pageRows = (await store.page_latest_messages('peer-7', PAGE)).length;
    pageTimes.push(performance.now() - t0);
  }
  t0 = performance.now();
  await store.count_unread_by_conversation();
  const unreadMs = performance.now() - t0;

  // bare idb: the same rows in one transaction into a database of the same schema
  const bare = await db.open_user_db_for(`bench-bare-${tag}`);
  t0 = performance.now();
  const tx = bare.transaction('messages', 'readwrite');
  await Promise.all([...rows.map((row) => tx.store.put(row)), tx.done]);
  const barePutMs = performance.now() - t0;

  const bareTimes: number[] = [];
  for (let i = 0; i < 15; i++) {
    t0 = performance.now();
    const range = IDBKeyRange.bound(['peer-7', 0, ''], ['peer-7', Number.MAX_SAFE_INTEGER, '\uffff']);
    const read = bare.transaction('messages').store.index('by-peer-sort');
    const out: LocalMessageRow[] = [];
    let cursor = await read.openCursor(range, 'prev');
    while (cursor && out.length < PAGE) {
      out.push(cursor.value);
      cursor = await cursor.continue();
    }
    bareTimes.push(performance.now() - t0);
  }

  await db.close_all_databases();
  for (const kind of ['store', 'batch', 'bare']) await db.delete_database(`quen-user-bench-${kind}-${tag}`);
  return {
    count,
    storePutMs,
    batchPutMs,
    barePutMs,
    pageMs: median(pageTimes),
    barePageMs: median(bareTimes),
    pageRows,
    unreadMs,
  };
}

declare global {
  interface Window {
    runStoreBench: typeof run;
  }
}
window.runStoreBench = run;
