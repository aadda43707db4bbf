// The floor under the storing handlers: JSON.parse, then the same writes with bare idb, one
// transaction for each write as the store makes them (a row, a receipt's read and write, the
// cursor), no validation, no merge rules.
import type { UserDb } from '../../../web/src/messaging/db';
import { META_SYNC_LAST_SEQ } from '../../../web/src/messaging/db';
import { relay_row } from './storingHandlers';

async function store_frame(db: UserDb, text: string): Promise<void> {
  let frame: { type?: unknown; payload?: Record<string, unknown> };
  try {
    frame = JSON.parse(text);
  } catch {
    return;
  }
  const payload = frame.payload ?? {};
  if (frame.type === 'msg.relay') {
    await db.put('messages', relay_row(payload as Parameters<typeof relay_row>[0]));
  } else if (frame.type === 'msg.delivered') {
    const tx = db.transaction('messages', 'readwrite');
    const row = await tx.store.get(payload.message_id as string);
    if (row) await tx.store.put({ ...row, delivered: true, pending: false });
    await tx.done;
  } else {
    return;
  }
  if (typeof payload.seq === 'number') await db.put('meta', { value: payload.seq } as never, META_SYNC_LAST_SEQ);
}

/** Every frame at once, as a burst arrives; resolves when all writes are done. */
export async function store_frames_bare(db: UserDb, texts: string[]): Promise<void> {
  await Promise.all(texts.map((text) => store_frame(db, text)));
}
