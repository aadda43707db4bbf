// The message store's writes share transactions. Whatever is asked for while one write transaction
// runs goes into the next one, so a burst of frames (each a row and a cursor step) costs a few
// transactions instead of one or two each, and the cost of a transaction is paid once per burst.
//
// What callers can rely on, as with a transaction each:
// - every write reads and writes inside one transaction; two writes of the same record (the
//   same `key`) run one after the other, in the order they were asked for;
// - a result is handed out only after its transaction committed;
// - a write that fails alone fails alone: when a shared transaction aborts, its writes are run
//   again one transaction each, so one bad write never takes the others with it.
import { unwrap } from 'idb';
import { get_active_user, open_user_db } from './db';
import { UNREAD_COUNTS_STORE, UnreadTally } from './unreadCounts';

export const WRITE_STORES = ['messages', UNREAD_COUNTS_STORE, 'meta'] as const;

/** What a write gets: the stores of its transaction and the unread changes to note. */
export interface WriteContext {
  readonly messages: IDBObjectStore;
  readonly meta: IDBObjectStore;
  /** Read only: the tally's changes are stored there once every write of the transaction ran. */
  readonly unreadCounts: IDBObjectStore;
  readonly tally: UnreadTally;
  /** The user whose database this is, for the merge rules about one's own messages. */
  readonly activeUserId: string | null;
}

export interface Write<T> {
  /** Writes of the same key run in order; different keys may interleave. */
  key: string;
  /** Runs alone in its transaction (it touches many records, such as a whole conversation). */
  isExclusive?: boolean;
  run(ctx: WriteContext): Promise<T>;
}

type Job = Write<unknown> & { activeUserId: string | null; resolve(value: unknown): void; reject(error: unknown): void };

type Outcome = { ok: true; results: PromiseSettledResult<unknown>[] } | { ok: false; error: unknown };

class WriteQueue {
  private waiting: Job[] = [];
  private isDraining = false;

  constructor(private readonly db: IDBDatabase) {}

  push<T>(write: Write<T>, activeUserId: string | null): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      this.waiting.push({ ...write, activeUserId, resolve: resolve as (value: unknown) => void, reject });
      if (!this.isDraining) {
        this.isDraining = true;
        // Writes asked for in the same turn of the event loop join the first transaction too.
        queueMicrotask(() => void this.drain());
      }
    });
  }

  private async drain(): Promise<void> {
    while (this.waiting.length > 0) {
      const batch = this.next_batch();
      const outcome = await run_in_one_transaction(this.db, batch);
      if (outcome.ok) settle(batch, outcome.results);
      else if (batch.length === 1) batch[0].reject(outcome.error);
      else for (const job of batch) settle([job], await retry_alone(this.db, job));
    }
    this.isDraining = false;
  }

  /** The waiting writes up to the next exclusive one; an exclusive write goes alone. */
  private next_batch(): Job[] {
    const exclusiveAt = this.waiting.findIndex((job) => job.isExclusive);
    const size = exclusiveAt === 0 ? 1 : exclusiveAt === -1 ? this.waiting.length : exclusiveAt;
    return this.waiting.splice(0, size);
  }
}

async function retry_alone(db: IDBDatabase, job: Job): Promise<PromiseSettledResult<unknown>[]> {
  const outcome = await run_in_one_transaction(db, [job]);
  return outcome.ok ? outcome.results : [{ status: 'rejected', reason: outcome.error }];
}

function settle(jobs: Job[], results: PromiseSettledResult<unknown>[]): void {
  jobs.forEach((job, i) => {
    const result = results[i];
    if (result.status === 'fulfilled') job.resolve(result.value);
    else job.reject(result.reason);
  });
}

function run_in_one_transaction(db: IDBDatabase, jobs: Job[]): Promise<Outcome> {
  let tx: IDBTransaction;
  try {
    tx = db.transaction(WRITE_STORES, 'readwrite');
  } catch (error) {
    // The connection went away (storage cleared, a newer version waiting); nothing was written.
    return Promise.resolve({ ok: false, error });
  }
  const committed = new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new DOMException('write transaction aborted', 'AbortError'));
  });
  const unreadCounts = tx.objectStore(UNREAD_COUNTS_STORE);
  const tally = new UnreadTally(unreadCounts);
  const stores = { messages: tx.objectStore('messages'), meta: tx.objectStore('meta'), unreadCounts, tally };
  // One context per user: the writes of a batch were nearly always asked for by the same one.
  const contexts = new Map<string | null, WriteContext>();
  const context_of = (job: Job): WriteContext => {
    let ctx = contexts.get(job.activeUserId);
    if (!ctx) contexts.set(job.activeUserId, (ctx = { ...stores, activeUserId: job.activeUserId }));
    return ctx;
  };
  const results = Promise.allSettled(start_in_key_order(jobs, (job) => job.run(context_of(job))));
  const written = results.then(async (settled) => {
    await tally.store(stores.unreadCounts);
    return settled;
  });
  // A failure before the end (a request error the write did not expect) aborts what is left.
  written.catch(() => abort_quietly(tx));
  return Promise.all([written, committed]).then(
    ([settled]): Outcome => ({ ok: true, results: settled }),
    (error: unknown): Outcome => ({ ok: false, error }),
  );
}

/** Starts each job at once unless an earlier job of its key is still running. */
function start_in_key_order(jobs: Job[], start: (job: Job) => Promise<unknown>): Promise<unknown>[] {
  // Only keys asked for more than once need a chain (most batches are rows of distinct ids).
  const seen = new Set<string>();
  const repeated = new Set<string>();
  for (const job of jobs) (seen.has(job.key) ? repeated : seen).add(job.key);
  const lastOfKey = new Map<string, Promise<unknown>>();
  return jobs.map((job) => {
    if (!repeated.has(job.key)) return start(job);
    const before = lastOfKey.get(job.key);
    const started = before ? before.then(() => start(job)) : start(job);
    lastOfKey.set(job.key, started.catch(() => undefined));
    return started;
  });
}

function abort_quietly(tx: IDBTransaction): void {
  try {
    tx.abort();
  } catch {
    // already finished or aborted
  }
}

const queues = new WeakMap<IDBDatabase, WriteQueue>();

/** The queue of the active user's database; one per connection. */
async function active_queue(): Promise<{ queue: WriteQueue; activeUserId: string | null }> {
  const db = unwrap(await open_user_db()) as IDBDatabase;
  let queue = queues.get(db);
  if (!queue) {
    queue = new WriteQueue(db);
    queues.set(db, queue);
  }
  return { queue, activeUserId: get_active_user() };
}

/** Runs one write in the next shared transaction of the active user's database. */
export async function run_write<T>(write: Write<T>): Promise<T> {
  const { queue, activeUserId } = await active_queue();
  return queue.push(write, activeUserId);
}

/** Runs several writes in the next shared transaction, results in the order given. */
export async function run_writes<T>(writes: Write<T>[]): Promise<T[]> {
  if (writes.length === 0) return [];
  const { queue, activeUserId } = await active_queue();
  return Promise.all(writes.map((write) => queue.push(write, activeUserId)));
}
