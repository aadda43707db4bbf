// What the in-browser message benchmarks share: the clock around one piece of work, the bare idb
// bulk write the store is measured against, and dropping a benchmark user's database.
import * as db from '../../../web/src/messaging/db';
import type { LocalMessageRow } from '../../../web/src/messaging/types';
import { slices } from './rows';

export async function timed(work: () => Promise<unknown>): Promise<number> {
  const t0 = performance.now();
  await work();
  return performance.now() - t0;
}

/** `rows` put with bare idb into the user's database, `batch` rows per transaction. */
export async function bare_put_batches(userId: string, rows: LocalMessageRow[], batch: number): Promise<void> {
  const bare = await db.open_user_db_for(userId);
  for (const slice of slices(rows, batch)) {
    const tx = bare.transaction('messages', 'readwrite');
    await Promise.all([...slice.map((row) => tx.store.put(row)), tx.done]);
  }
}

export async function drop_user(userId: string): Promise<void> {
  await db.close_all_databases();
  await db.delete_database(db.user_db_name(userId));
}
