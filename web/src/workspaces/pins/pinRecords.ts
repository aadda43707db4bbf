// Pins of three kinds: personal pins of contacts, workspaces and vaults; shared pins of topics;
// pinned messages of a conversation, which live in the context of that conversation.
import type { ConversationRef } from '../../messaging';
import { as_record, number_or_null } from '../records';

export type PinEntityType = 'contact' | 'workspace' | 'vault';
export const PIN_ENTITY_TYPES: readonly PinEntityType[] = ['contact', 'workspace', 'vault'];

export type Pin = { entity_type: PinEntityType; entity_id: string; pinned_at: number };

export type PinnedTopic = { topic_id: string; pinned_by: string; pinned_at: number };

export type PinnedMessage = {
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

export function is_pin_entity_type(value: unknown): value is PinEntityType {
  return value === 'contact' || value === 'workspace' || value === 'vault';
}

export function normalize_pin(value: unknown): Pin | null {
  const record = as_record(value);
  if (!record || !is_pin_entity_type(record.entity_type) || typeof record.entity_id !== 'string' || !record.entity_id) return null;
  return { entity_type: record.entity_type, entity_id: record.entity_id, pinned_at: number_or_null(record.pinned_at) ?? 0 };
}

export function normalize_pinned_message(value: unknown): PinnedMessage | null {
  const record = as_record(value);
  if (!record || typeof record.message_id !== 'string' || !record.message_id) return null;
  const pin: PinnedMessage = {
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
