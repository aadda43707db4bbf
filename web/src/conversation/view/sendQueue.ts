// The send-queue banner's counts: the outbox entries of the open conversation, re-read whenever
// its messages change.
import { useEffect, useState } from 'react';
import { counts_as_queued, outbox_list_for, type LocalMessageRow, type OutboxEntry } from '../core';

export type SendQueueCounts = { queued: number; toRetry: number };

export function send_queue_counts(entries: readonly OutboxEntry[], now: number): SendQueueCounts {
  const counted = entries.filter((entry) => counts_as_queued(entry, now));
  return { queued: counted.length, toRetry: counted.filter((entry) => entry.attempts >= 1).length };
}

export function send_queue_text({ queued, toRetry }: SendQueueCounts): string {
  return toRetry > 0 ? `Очередь отправки: ${queued} (${toRetry} требуют повтора)` : `Очередь отправки: ${queued}`;
}

const NONE: SendQueueCounts = { queued: 0, toRetry: 0 };

export function useSendQueue(conversationKey: string, messages: readonly LocalMessageRow[]): SendQueueCounts {
  const [counts, setCounts] = useState<SendQueueCounts>(NONE);
  useEffect(() => {
    let isCancelled = false;
    outbox_list_for(conversationKey).then(
      (entries) => {
        if (!isCancelled) setCounts(send_queue_counts(entries, Date.now()));
      },
      () => {
        if (!isCancelled) setCounts(NONE);
      },
    );
    return () => {
      isCancelled = true;
    };
  }, [conversationKey, messages]);
  return counts;
}
