// Unread counts kept beside the messages instead of counted from them: every write of a message
// row notes how it changes its conversation's counts, and the write's transaction stores the sum.
// Reading the counts then costs one small store, however many messages are cached.
//
// Two figures per conversation: `unread` is what the badges show; `unseen` also counts the
// incoming rows of the studio persona's chat, which marking a chat seen touches as well, so that
// marking can stop as soon as nothing unseen is left instead of walking the whole chat.
import { request_result, scan_store } from './idbRequests';
import { counts_as_unread, is_unseen_incoming } from './rowRules';
import type { ConversationKey, LocalMessageRow } from './types';

export const UNREAD_COUNTS_STORE = 'unread_counts';

export interface UnreadCountRow {
  peerId: ConversationKey;
  unread: number;
  unseen: number;
}

type Delta = { unread: number; unseen: number };

/**
 * What one transaction's writes do to the counts, stored once at its end. Given the transaction's
 * counts store, it reads a conversation's stored count as soon as a write first changes it: the
 * read then queues behind the transaction's writes and is back by the time they are, so the end
 * of a batch costs only the count writes, not a read and then a write.
 */
export class UnreadTally {
  private readonly deltas = new Map<ConversationKey, Delta>();
  private readonly stored = new Map<ConversationKey, Promise<UnreadCountRow | undefined>>();

  constructor(private readonly counts: IDBObjectStore | null = null) {}

  /** A row written (`after`), deleted (`after` undefined) or created (`before` undefined). */
  note(before: LocalMessageRow | undefined, after: LocalMessageRow | undefined): void {
    this.change(before, -1);
    this.change(after, 1);
  }

  private change(row: LocalMessageRow | undefined, sign: 1 | -1): void {
    if (!row || !is_unseen_incoming(row)) return;
    let delta = this.deltas.get(row.peerId);
    if (!delta) {
      this.deltas.set(row.peerId, (delta = { unread: 0, unseen: 0 }));
      if (this.counts) this.stored.set(row.peerId, read_count(this.counts, row.peerId));
    }
    delta.unseen += sign;
    if (counts_as_unread(row)) delta.unread += sign;
  }

  /** Adds the noted changes to the stored counts; a conversation with nothing unseen is dropped. */
  store(counts: IDBObjectStore): Promise<void> {
    const noted = [...this.deltas];
    const early = new Map(this.stored);
    this.deltas.clear();
    this.stored.clear();
    return Promise.all(
      noted.map(async ([peerId, delta]) => {
        const stored = await (early.get(peerId) ?? read_count(counts, peerId));
        if (delta.unread === 0 && delta.unseen === 0) return;
        await write_count(counts, {
          peerId,
          unread: (stored?.unread ?? 0) + delta.unread,
          unseen: (stored?.unseen ?? 0) + delta.unseen,
        });
      }),
    ).then(() => undefined);
  }
}

function read_count(counts: IDBObjectStore, peerId: ConversationKey): Promise<UnreadCountRow | undefined> {
  return request_result(counts.get(peerId)) as Promise<UnreadCountRow | undefined>;
}

function write_count(counts: IDBObjectStore, row: UnreadCountRow): Promise<unknown> {
  // Never below zero, should a row ever have been written around the counts.
  const clean = { peerId: row.peerId, unread: Math.max(0, row.unread), unseen: Math.max(0, row.unseen, row.unread) };
  return clean.unseen > 0 ? request_result(counts.put(clean)) : request_result(counts.delete(row.peerId));
}

/** Counts every stored message afresh (database upgrade, legacy copy); replaces the stored counts. */
export async function recount_unread(messages: IDBObjectStore, counts: IDBObjectStore): Promise<void> {
  const tally = new UnreadTally();
  await scan_store<LocalMessageRow>(messages, (rows) => {
    for (const row of rows) tally.note(undefined, row);
  });
  await request_result(counts.clear());
  await tally.store(counts);
}

/** The badge counts from the stored figures: conversation key to count, zeros left out. */
export function unread_map(rows: UnreadCountRow[]): Map<ConversationKey, number> {
  const counts = new Map<ConversationKey, number>();
  for (const row of rows) if (row.unread > 0) counts.set(row.peerId, row.unread);
  return counts;
}
