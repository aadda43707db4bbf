// What a topic's latest page says about the user's own sends still in the outbox. A send the
// socket took but whose acknowledgement never came is only dropped when the page shows it;
// otherwise it goes again (with the same frame id, which the service deduplicates) or, when it
// is older than anything the page can prove, waits as failed for "Повторить все".
import type { MessagingEnv } from '../messagingEnv';
import { delete_message, outbox_delete, outbox_list_for, outbox_put } from '../messageStore';
import type { TopicServerMessage } from '../rest/serverRecords';
import { merge_and_show } from '../rowUpdates';
import type { ConversationKey, OutboxEntry } from '../types';

const reply_of = (value: string | null | undefined): string | null => value ?? null;

/** An own page message with the entry's body and reply target, each page message used once. */
function find_match(entry: OutboxEntry, page: readonly TopicServerMessage[], userId: string, used: Set<string>): TopicServerMessage | null {
  const payload = entry.wsPayload;
  if (!payload) return null;
  return (
    page.find((m) => !used.has(m.id) && m.author_id === userId && m.body === payload.body && m.reply_to === reply_of(payload.reply_to)) ?? null
  );
}

/**
 * Settles the entries marked sent at least once; returns the ids of page messages the user
 * deleted before their acknowledgement came (they must not be shown).
 */
export async function reconcile_topic_outbox(
  env: MessagingEnv,
  key: ConversationKey,
  page: readonly TopicServerMessage[],
  pageIsFull: boolean,
  userId: string,
): Promise<Set<string>> {
  const hidden = new Set<string>();
  const used = new Set<string>();
  const oldest = page[0]?.created_at ?? Number.NEGATIVE_INFINITY;
  for (const entry of await outbox_list_for(key)) {
    if (!entry.sentAtLeastOnce) continue;
    const match = find_match(entry, page, userId, used);
    if (match) {
      used.add(match.id);
      await outbox_delete(entry.id);
      await delete_message(entry.id);
      env.dispatch({ type: 'remove-message', messageId: entry.id });
      if (entry.deleteOnAck && entry.wsPayload) {
        hidden.add(match.id);
        const { workspace_id, topic_id } = entry.wsPayload;
        env.sendFrame('workspace.msg.delete', { workspace_id, topic_id, message_id: match.id }, env.newId());
      }
      continue;
    }
    if (entry.deleteOnAck) {
      // Deleted by the user and never seen by the service: it is simply gone.
      await outbox_delete(entry.id);
      continue;
    }
    if (!pageIsFull || entry.created_at >= oldest) {
      const { sentAtLeastOnce: _sent, ...resend } = entry;
      await outbox_put(resend);
    } else {
      // Counted as tried, so "Повторить все" picks it up.
      await outbox_put({ ...entry, attempts: Math.max(1, entry.attempts) });
      await merge_and_show(env, entry.id, { failed: true });
    }
  }
  return hidden;
}
