// The sync cursor and the progress of the legacy direct-message migration, in the "meta" store.
// Cursor steps go through the shared write transactions, so the steps of a burst of frames share
// them with the burst's rows.
import { META_DM_MIGRATION_PROGRESS, META_SYNC_LAST_SEQ, open_user_db } from './db';
import { request_result } from './idbRequests';
import { run_write, type Write } from './writeQueue';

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

// The cursor as the steps of one shared transaction left it. A burst brings one step per frame,
// and the steps run one after the other: reading the store once and writing without waiting
// keeps them from costing two round trips each. (A failed write aborts the transaction, and the
// steps then run again, one transaction each.)
const cursorInTransaction = new WeakMap<IDBTransaction, Promise<number>>();

function read_cursor(meta: IDBObjectStore): Promise<number> {
  let known = cursorInTransaction.get(meta.transaction);
  if (!known) {
    known = request_result(meta.get(META_SYNC_LAST_SEQ)).then(stored_count);
    cursorInTransaction.set(meta.transaction, known);
  }
  return known;
}

function write_cursor(meta: IDBObjectStore, value: number): void {
  cursorInTransaction.set(meta.transaction, Promise.resolve(value));
  meta.put({ value }, META_SYNC_LAST_SEQ);
}

/** Reads the cursor, lets `next` choose its new value and stores it, in one step. */
function cursor_write<T>(next: (current: number) => { value: number; result: T }): Write<T> {
  return {
    key: `meta:${META_SYNC_LAST_SEQ}`,
    async run({ meta }) {
      const current = await read_cursor(meta);
      const { value, result } = next(current);
      if (value !== current) write_cursor(meta, value);
      return result;
    },
  };
}

/** Raises the cursor to ⌊n⌋ when that is higher; the cursor never goes down. Returns the new value. */
export function advance_sync_cursor(n: number): Promise<number> {
  return run_write(
    cursor_write((current) => {
      const value = Math.max(current, floor_at_zero(n));
      return { value, result: value };
    }),
  );
}

/** One live frame's step: whether the cursor moved, and the cursor after the step. */
export type SyncCursorStep = { moved: boolean; cursor: number };

/**
 * Raises the cursor to `seq` only when `seq` directly follows it (live frames: a gap means events
 * were missed and must be replayed before the cursor moves). Reading and writing are one step, so
 * another tab cannot move the cursor in between; the returned cursor tells a gap from a repeat.
 */
export function step_sync_cursor(seq: number): Promise<SyncCursorStep> {
  return run_write(
    cursor_write((current) => {
      const moved = floor_at_zero(seq) === current + 1;
      const value = moved ? current + 1 : current;
      return { value, result: { moved, cursor: value } };
    }),
  );
}

/** `step_sync_cursor` for callers that only need to know whether it moved. */
export async function advance_sync_cursor_if_next(seq: number): Promise<boolean> {
  return (await step_sync_cursor(seq)).moved;
}

export async function get_dm_migration_progress(): Promise<number> {
  const db = await open_user_db();
  return stored_count(await db.get('meta', META_DM_MIGRATION_PROGRESS));
}

export async function set_dm_migration_progress(n: number): Promise<void> {
  const db = await open_user_db();
  await db.put('meta', { value: floor_at_zero(n) }, META_DM_MIGRATION_PROGRESS);
}
