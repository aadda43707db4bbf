// Admission to the outbox: a full outbox is an answer the senders show, not an exception.
import { outbox_get, outbox_list, outbox_put, OUTBOX_FULL } from '../messageStore';
import type { OutboxEntry } from '../types';

export async function try_outbox_put(entry: OutboxEntry): Promise<'stored' | 'full'> {
  try {
    await outbox_put(entry);
    return 'stored';
  } catch (error) {
    if (error instanceof Error && error.message === OUTBOX_FULL) return 'full';
    throw error;
  }
}

/** The entry as the next pass should see it: due at once. */
export function due_now(entry: OutboxEntry): OutboxEntry {
  const { nextAttemptAt: _wait, ...due } = entry;
  return due;
}

/**
 * Direct messages handed to a connection that closed before their acknowledgement were lost with
 * it. They become due at once: the next pass sends them oldest first, and a message written
 * meanwhile queues behind them instead of reaching the service first and being dated before them.
 */
export async function release_unacknowledged_direct(): Promise<void> {
  for (const { id } of await outbox_list()) {
    const entry = await outbox_get(id);
    if (entry?.kind === 'dm' && entry.attempts === 0 && entry.nextAttemptAt !== undefined) await try_outbox_put(due_now(entry));
  }
}
