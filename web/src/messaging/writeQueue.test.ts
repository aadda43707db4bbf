import 'fake-indexeddb/auto';
import { unwrap } from 'idb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { make_text_envelope } from './envelope';
import { fresh_store } from './testing/freshStore';
import type { LocalMessageRow } from './types';

type Store = typeof import('./messageStore');
type Db = typeof import('./db');
type Queue = typeof import('./writeQueue');
let store: Store;
let db: Db;
let queue: Queue;

const ME = 'me';

beforeEach(async () => {
  ({ db, store } = await fresh_store(ME));
  queue = await import('./writeQueue');
});

const incoming = (i: number, over: Partial<LocalMessageRow> = {}): LocalMessageRow => ({
  id: `m${i}`,
  peerId: 'anna',
  from_id: 'anna',
  to_id: ME,
  created_at: i,
  plaintext: make_text_envelope(`text ${i}`),
  ...over,
});

/** Counts the write transactions the store opens from now on. */
async function count_write_transactions(): Promise<() => number> {
  const raw = unwrap(await db.open_user_db()) as IDBDatabase;
  const spy = vi.spyOn(raw, 'transaction');
  return () => spy.mock.calls.filter(([, mode]) => mode === 'readwrite').length;
}

describe('shared write transactions', () => {
  it('a burst of frames, each a row and then a cursor step, takes a few transactions, not one each', async () => {
    const writes = await count_write_transactions();
    // As the router runs a frame: its handler stores the row, then the cursor steps over its seq.
    const frames = Array.from({ length: 40 }, (_, i) => store.put_message(incoming(i + 1)).then(() => store.step_sync_cursor(i + 1)));
    const steps = await Promise.all(frames);
    expect(steps.every((step) => step.moved)).toBe(true);
    expect(await store.get_sync_cursor()).toBe(40);
    expect(await (await db.open_user_db()).count('messages')).toBe(40);
    expect(writes()).toBeLessThanOrEqual(3);
  });

  it('cursor steps of one transaction see each other: repeats and gaps do not move it', async () => {
    await store.advance_sync_cursor(10);
    const writes = await count_write_transactions();
    const steps = await Promise.all([11, 12, 12, 14, 13, 9].map((seq) => store.step_sync_cursor(seq)));
    expect(steps).toEqual([
      { moved: true, cursor: 11 },
      { moved: true, cursor: 12 },
      { moved: false, cursor: 12 },
      { moved: false, cursor: 12 },
      { moved: true, cursor: 13 },
      { moved: false, cursor: 13 },
    ]);
    expect(writes()).toBe(1);
    expect(await store.get_sync_cursor()).toBe(13);
  });

  it('keeps the order asked for: a conversation marked seen between two rows sees the first only', async () => {
    const [, marked] = await Promise.all([store.put_message(incoming(1)), store.mark_conversation_seen('anna'), store.put_message(incoming(2))]);
    expect(marked).toEqual(['m1']);
    expect(Object.fromEntries(await store.count_unread_by_conversation())).toEqual({ anna: 1 });
  });

  it('a write that throws fails alone; the others of its transaction are stored', async () => {
    const results = await Promise.allSettled([
      store.put_message(incoming(1)),
      // A function cannot be stored: the store refuses the value when it is written.
      store.put_message(incoming(2, { clientId: (() => 'x') as unknown as string })),
      store.put_message(incoming(3)),
    ]);
    expect(results.map((r) => r.status)).toEqual(['fulfilled', 'rejected', 'fulfilled']);
    expect((await (await db.open_user_db()).getAllKeys('messages')).sort()).toEqual(['m1', 'm3']);
    expect(Object.fromEntries(await store.count_unread_by_conversation())).toEqual({ anna: 2 });
  });

  it('when a shared transaction aborts, each of its writes runs again alone', async () => {
    let tries = 0;
    const breaking: import('./writeQueue').Write<string> = {
      key: 'broken',
      async run(ctx) {
        tries += 1;
        ctx.messages.transaction.abort();
        return 'never';
      },
    };
    const results = await Promise.allSettled([store.put_message(incoming(1)), queue.run_write(breaking), store.step_sync_cursor(1)]);
    expect(results.map((r) => r.status)).toEqual(['fulfilled', 'rejected', 'fulfilled']);
    expect(tries).toBe(2);
    expect(await store.get_message('m1')).toBeDefined();
    expect(await store.get_sync_cursor()).toBe(1);
    expect(Object.fromEntries(await store.count_unread_by_conversation())).toEqual({ anna: 1 });
  });

  it('hands out a result only once its transaction committed', async () => {
    const raw = unwrap(await db.open_user_db()) as IDBDatabase;
    let committed = false;
    const original = raw.transaction.bind(raw);
    vi.spyOn(raw, 'transaction').mockImplementation(((stores: string[], mode: IDBTransactionMode) => {
      const tx = original(stores, mode);
      tx.addEventListener('complete', () => (committed = true));
      return tx;
    }) as typeof raw.transaction);
    await store.put_message(incoming(1));
    expect(committed).toBe(true);
  });
});
