// Admission to the outbox: a full outbox is an answer the senders show, not an exception.
import { outbox_put, OUTBOX_FULL } from '../messageStore';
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
