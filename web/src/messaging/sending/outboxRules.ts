// The outbox's timing and limits, and which entries a pass may send now.
import type { OutboxEntry } from '../types';

export const FLUSH_PERIOD_MS = 4_000;
export const BACKOFF_BASE_MS = 1_200;
export const BACKOFF_CAP_MS = 45_000;
/** Refused attempts after which the row shows as failed (the entry itself keeps trying). */
export const FAIL_AFTER_ATTEMPTS = 18;
/**
 * A direct message is written to the outbox before its frame leaves and stays there until the
 * server acknowledges it; for this long after the send the flusher leaves it alone, so a frame
 * the socket took is not sent twice in the ordinary case.
 */
export const DIRECT_ACK_GRACE_MS = 10_000;
/** The most images one draft holds. */
export const MAX_DRAFT_IMAGES = 10;
/** Topic text goes out in pieces of at most this many UTF-8 bytes. */
export const TOPIC_PIECE_BYTES = 16_000;

/** The wait after the `attempts`-th refusal: 1.2 s doubling, at most 45 s. */
export function outbox_backoff_ms(attempts: number): number {
  const exponent = Math.max(0, attempts - 1);
  // 2^6 × 1.2 s already passes the cap; larger exponents would only overflow to Infinity.
  return Math.min(BACKOFF_CAP_MS, BACKOFF_BASE_MS * 2 ** Math.min(exponent, 16));
}

/** Whether a pass started at `now` should try the entry. */
export function is_entry_due(entry: OutboxEntry, now: number): boolean {
  if (typeof entry.nextAttemptAt === 'number' && entry.nextAttemptAt > now) return false;
  if (entry.kind === 'workspace-topic' && entry.sentAtLeastOnce) return false;
  return true;
}

/**
 * Whether the send-queue banner counts the entry: a direct message waiting for its
 * acknowledgement during its first seconds is an ordinary send, not a queued one.
 */
export function counts_as_queued(entry: OutboxEntry, now: number): boolean {
  if (entry.kind === 'dm' && typeof entry.nextAttemptAt === 'number' && entry.attempts === 0 && entry.nextAttemptAt > now) return false;
  return true;
}
