// Every write of a message row. Each one reads the stored row and writes the merge inside a
// shared write transaction (writeQueue), and notes what it does to the unread counts there.
import { normalize_topic_plaintext } from './envelope';
import { add_or_read, request_result } from './idbRequests';
import { filter_patch, may_merge, merge_message_rows } from './messageMerge';
import { after_newest_of } from './ordering';
import { is_consistent_row, is_unseen_incoming } from './rowRules';
import type { UnreadCountRow } from './unreadCounts';
import { run_write, run_writes, type Write, type WriteContext } from './writeQueue';
import type { ConversationKey, LocalMessageRow } from './types';

export function warn_row(reason: string, row: Partial<LocalMessageRow>): void {
  // Ids only: bodies never go to the log.
  console.warn(`message store: ${reason}`, { id: row.id, peerId: row.peerId });
}

function read_row(ctx: WriteContext, id: string): Promise<LocalMessageRow | undefined> {
  return request_result(ctx.messages.get(id) as IDBRequest<LocalMessageRow | undefined>);
}

async function write_row(ctx: WriteContext, before: LocalMessageRow | undefined, after: LocalMessageRow): Promise<LocalMessageRow> {
  await request_result(ctx.messages.put(after));
  ctx.tally.note(before, after);
  return after;
}

function put_write(row: LocalMessageRow): Write<LocalMessageRow | null> {
  return {
    key: row.id,
    async run(ctx) {
      // Most copies are of messages not stored yet (live frames, a sync page): adding costs what a
      // bare insert costs, and only a taken id pays for the read and the merge.
      const first = merge_message_rows(undefined, row, ctx.activeUserId);
      const added = await add_or_read(ctx.messages, first, row.id);
      if (added === 'added') {
        ctx.tally.note(undefined, first);
        return first;
      }
      const { stored } = added;
      if (stored && !may_merge(stored, row)) {
        warn_row('refused a copy naming another sender or conversation', row);
        return null;
      }
      const merged = merge_message_rows(stored, row, ctx.activeUserId);
      if (!is_consistent_row(merged)) {
        warn_row('refused a copy that makes the row inconsistent', row);
        return null;
      }
      return write_row(ctx, stored, merged);
    },
  };
}

/** Merges a copy of a message into the store; null when the copy was refused. */
export async function put_message(row: LocalMessageRow): Promise<LocalMessageRow | null> {
  if (!is_consistent_row(row)) {
    warn_row('rejected inconsistent row', row);
    return null;
  }
  return run_write(put_write(row));
}

/**
 * `put_message` for a batch (a history page, a sync page): the same merge for every row, in one
 * transaction. Results in the order of the input; null where a row was refused. Rows of one id
 * merge in input order, like consecutive `put_message` calls.
 */
export async function put_messages(rows: LocalMessageRow[]): Promise<Array<LocalMessageRow | null>> {
  const accepted = rows.filter((row) => {
    if (is_consistent_row(row)) return true;
    warn_row('rejected inconsistent row', row);
    return false;
  });
  const written = await run_writes(accepted.map(put_write));
  let next = 0;
  return rows.map((row) => (row === accepted[next] ? written[next++] : null));
}

/** Merges a partial change into a stored row; null when there is no such row or it was refused. */
export function patch_message(id: string, patch: Partial<LocalMessageRow>): Promise<LocalMessageRow | null> {
  return run_write({
    key: id,
    async run(ctx) {
      const stored = await read_row(ctx, id);
      if (!stored) return null;
      if (!may_merge(stored, patch)) {
        warn_row('refused a patch naming another sender or conversation', { id, peerId: patch.peerId });
        return null;
      }
      const merged = merge_message_rows(stored, { ...stored, ...filter_patch(stored, patch), id }, ctx.activeUserId);
      if (!is_consistent_row(merged)) {
        warn_row('refused a patch that makes the row inconsistent', merged);
        return null;
      }
      return write_row(ctx, stored, merged);
    },
  });
}

function delete_write(id: string): Write<void> {
  return {
    key: id,
    async run(ctx) {
      const stored = await read_row(ctx, id);
      if (!stored) return;
      await request_result(ctx.messages.delete(id));
      ctx.tally.note(stored, undefined);
    },
  };
}

export async function delete_message(id: string): Promise<void> {
  await run_write(delete_write(id));
}

/** Deletes rows found inconsistent by a reader. */
export async function delete_rows(ids: string[]): Promise<void> {
  await run_writes(ids.map(delete_write));
}

/** Stores the normalised text of topic rows a reader found in an older form. */
export async function rewrite_rows(rows: LocalMessageRow[]): Promise<void> {
  await run_writes(
    rows.map((row) => ({
      key: row.id,
      async run(ctx: WriteContext) {
        // Only the text is normalised: a writer may have changed the row since it was read.
        const current = await read_row(ctx, row.id);
        if (current && current.plaintext !== row.plaintext) await write_row(ctx, current, { ...current, plaintext: normalize_topic_plaintext(current.plaintext) });
      },
    })),
  );
}

/** Marks up to `limit` unseen incoming rows as seen; their ids, newest first. */
export async function mark_conversation_seen(key: ConversationKey, limit = 2000): Promise<string[]> {
  if (limit <= 0) return [];
  return run_write({
    key: `seen:${key}`,
    isExclusive: true,
    async run(ctx) {
      // The counts say how many rows are left to mark: the walk stops at the last of them instead
      // of reading the rest of a long chat, which is nearly always seen already.
      const known = (await request_result(ctx.unreadCounts.get(key))) as UnreadCountRow | undefined;
      const toMark = Math.min(limit, known?.unseen ?? 0);
      const ids: string[] = [];
      if (toMark === 0) return ids;
      const range = IDBKeyRange.bound([key, 0, ''], after_newest_of(key));
      let cursor = await request_result(ctx.messages.index('by-peer-sort').openCursor(range, 'prev'));
      while (cursor && ids.length < toMark) {
        const row = cursor.value as LocalMessageRow;
        if (!is_consistent_row(row)) {
          warn_row('purged inconsistent row', row);
          await request_result(cursor.delete());
        } else if (is_unseen_incoming(row)) {
          const seen = { ...row, seenLocal: true };
          await request_result(cursor.update(seen));
          ctx.tally.note(row, seen);
          ids.push(row.id);
        }
        cursor.continue();
        cursor = await request_result(cursor.request as IDBRequest<IDBCursorWithValue | null>);
      }
      return ids;
    },
  });
}
