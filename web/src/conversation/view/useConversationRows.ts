// The loaded rows as the list shows them: reaction messages folded into badges (in topics the
// service's counts win), the rows by id and who wrote each.
import { useCallback, useMemo } from 'react';
import type { LocalMessageRow, ReactionsByMessageId } from '../core';
import { aggregate_reactions } from '../display/reactions';

export type ConversationRows = {
  visible: LocalMessageRow[];
  reactions: ReactionsByMessageId;
  rowsById: ReadonlyMap<string, LocalMessageRow>;
  visibleIds: string[];
  authorOf: (messageId: string) => string | null;
};

/** `topicReactions` only for a topic: the service counts its reactions. */
export function useConversationRows(messages: LocalMessageRow[], ownUserId: string | null, topicReactions: ReactionsByMessageId | null): ConversationRows {
  const { visible, byMessageId } = useMemo(() => {
    const aggregated = aggregate_reactions(messages, ownUserId);
    return topicReactions ? { ...aggregated, byMessageId: { ...aggregated.byMessageId, ...topicReactions } } : aggregated;
  }, [messages, ownUserId, topicReactions]);
  const rowsById = useMemo(() => new Map(messages.map((row) => [row.id, row])), [messages]);
  const visibleIds = useMemo(() => visible.map((row) => row.id), [visible]);
  const authorOf = useCallback((id: string) => rowsById.get(id)?.from_id ?? null, [rowsById]);
  return { visible, reactions: byMessageId, rowsById, visibleIds, authorOf };
}
