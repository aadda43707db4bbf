// The pinned messages of a conversation, which live in the context of that conversation: both
// users of a direct chat share one, a vault and a topic have one each.
import { as_record, number_or_null } from '../../session';
import type { ConversationRef } from '../conversation';

/** The service's record of a pinned message. */
export type PinnedMessageRecord = {
  message_id: string;
  pinned_by: string;
  pinned_at: number;
  created_at?: number;
  body_preview: string;
  author_username?: string;
  from_id: string;
};

export type PinContextType = 'dm' | 'vault' | 'workspace_topic';
export type PinContext = { context_type: PinContextType; context_id: string };

export function normalize_pinned_message(value: unknown): PinnedMessageRecord | null {
  const record = as_record(value);
  if (!record || typeof record.message_id !== 'string' || !record.message_id) return null;
  const pin: PinnedMessageRecord = {
    message_id: record.message_id,
    pinned_by: typeof record.pinned_by === 'string' ? record.pinned_by : '',
    pinned_at: number_or_null(record.pinned_at) ?? 0,
    body_preview: typeof record.body_preview === 'string' ? record.body_preview : '',
    from_id: typeof record.from_id === 'string' ? record.from_id : '',
  };
  const createdAt = number_or_null(record.created_at);
  if (createdAt !== null) pin.created_at = createdAt;
  if (typeof record.author_username === 'string') pin.author_username = record.author_username;
  return pin;
}

/** Both users of a direct chat share one context, whichever of them opens it. */
export function dm_pin_context_id(userA: string, userB: string): string {
  const [low, high] = userA < userB ? [userA, userB] : [userB, userA];
  return `dm:${low}:${high}`;
}

export function topic_pin_context_id(workspaceId: string, topicId: string): string {
  return `wt:${workspaceId}:${topicId}`;
}

/** The pinned-message context of a conversation; vault boards and documents have none. */
export function pin_context_for(ref: ConversationRef | null, ownUserId: string | null): PinContext | null {
  switch (ref?.kind) {
    case 'dm':
      return ownUserId ? { context_type: 'dm', context_id: dm_pin_context_id(ownUserId, ref.peerId) } : null;
    case 'vault':
      return { context_type: 'vault', context_id: `vault:${ref.vaultId}` };
    case 'workspace-topic':
      return { context_type: 'workspace_topic', context_id: topic_pin_context_id(ref.workspaceId, ref.topicId) };
    default:
      return null;
  }
}
