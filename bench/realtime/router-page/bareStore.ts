// The floors under the storing handlers: JSON.parse, then the same writes with bare idb, without
// validation or merge rules. Two floors: one transaction for each write (a row, a receipt's read
// and write, the cursor), as a store without shared transactions makes them; and every write of
// the burst in one transaction, the fewest a burst can take.
import type { UserDb } from '../../../web/src/messaging/db';
import { META_SYNC_LAST_SEQ } from '../../../web/src/messaging/db';
import type { LocalMessageRow } from '../../../web/src/messaging/types';
import { relay_row } from './storingHandlers';

type Writes = {
  row(row: LocalMessageRow): Promise<unknown>;
  delivered(messageId: string): Promise<unknown>;
  cursor(seq: number): Promise<unknown>;
};

async function store_frame(text: string, writes: Writes): Promise<void> {
  let frame: { type?: unknown; payload?: Record<string, unknown> };
  try {
    frame = JSON.parse(text);
  } catch {
    return;
  }
  const payload = frame.payload ?? {};
  if (frame.type === 'msg.relay') await writes.row(relay_row(payload as Parameters<typeof relay_row>[0]));
  else if (frame.type === 'msg.delivered') await writes.delivered(payload.message_id as string);
  else return;
  if (typeof payload.seq === 'number') await writes.cursor(payload.seq);
}

type Stores = { messages: { get(id: string): Promise<LocalMessageRow | undefined>; put(row: LocalMessageRow): Promise<unknown> } };

async function mark_delivered(stores: Stores, messageId: string): Promise<void> {
  const row = await stores.messages.get(messageId);
  if (row) await stores.messages.put({ ...row, delivered: true, pending: false });
}

/** Every frame at once, as a burst arrives, one transaction a write; resolves when all are done. */
export async function store_frames_bare(db: UserDb, texts: string[]): Promise<void> {
  const writes: Writes = {
    row: (row) => db.put('messages', row),
    async delivered(messageId) {
      const tx = db.transaction('messages', 'readwrite');
      await Promise.all([mark_delivered({ messages: tx.store }, messageId), tx.done]);
    },
    cursor: (seq) => db.put('meta', { value: seq } as never, META_SYNC_LAST_SEQ),
  };
  await Promise.all(texts.map((text) => store_frame(text, writes)));
}

/** Every frame at once, all the burst's writes in one transaction. */
export async function store_frames_bare_one_transaction(db: UserDb, texts: string[]): Promise<void> {
  const tx = db.transaction(['messages', 'meta'], 'readwrite');
  const messages = tx.objectStore('messages');
  const meta = tx.objectStore('meta');
  const writes: Writes = {
    row: (row) => messages.put(row),
    delivered: (messageId) => mark_delivered({ messages }, messageId),
    cursor: (seq) => meta.put({ value: seq } as never, META_SYNC_LAST_SEQ),
  };
  await Promise.all([...texts.map((text) => store_frame(text, writes)), tx.done]);
}
