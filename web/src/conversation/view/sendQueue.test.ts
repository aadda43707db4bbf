import { describe, expect, it } from 'vitest';
import type { OutboxEntry } from '../../messaging';
import { send_queue_counts, send_queue_text } from './sendQueue';

const entry = (patch: Partial<OutboxEntry>): OutboxEntry => ({ id: 'e', kind: 'vault', peerId: 'k', created_at: 1, attempts: 0, ...patch });

describe('the send queue banner', () => {
  it('counts 3 entries of which 1 was tried', () => {
    const counts = send_queue_counts([entry({ attempts: 0 }), entry({ attempts: 2 }), entry({ attempts: 0 })], 1_000);
    expect(counts).toEqual({ queued: 3, toRetry: 1 });
    expect(send_queue_text(counts)).toBe('Очередь отправки: 3 (1 требуют повтора)');
  });

  it('leaves out a direct message in its first seconds while it waits for its acknowledgement', () => {
    const counts = send_queue_counts([entry({ kind: 'dm', nextAttemptAt: 5_000 }), entry({ kind: 'dm', nextAttemptAt: 500 })], 1_000);
    expect(counts).toEqual({ queued: 1, toRetry: 0 });
    expect(send_queue_text(counts)).toBe('Очередь отправки: 1');
  });
});
