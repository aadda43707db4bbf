// Conversation identifiers, the fixed system users and the capability flags of each kind of
// conversation: the one place that knows how keys and refs are spelled.

import type { ConversationKey } from './types';

export type ConversationRef =
  | { kind: 'dm'; peerId: string }
  | { kind: 'vault'; vaultId: string }
  | { kind: 'vault-board'; vaultId: string; boardId: string }
  | { kind: 'vault-doc'; vaultId: string }
  /** `topicType` is known where the topic was chosen from its record; absent reads as a chat. */
  | { kind: 'workspace-topic'; workspaceId: string; topicId: string; topicType?: TopicKind };

/** What a workspace topic holds: messages, a board or a page library. */
export type TopicKind = 'chat' | 'kanban' | 'documentation';

/** A topic whose content is a board or a library holds no messages. */
export function is_message_topic(ref: ConversationRef | null): boolean {
  return ref?.kind === 'workspace-topic' && (ref.topicType ?? 'chat') === 'chat';
}

export const TOPIC_KEY_PREFIX = 'wt:';
export const VAULT_KEY_PREFIX = 'vault:';
/** Accepted as a non-direct conversation; nothing writes it today. */
export const WORKSPACE_KEY_PREFIX = 'ws:';

export function topic_conversation_key(workspaceId: string, topicId: string): ConversationKey {
  return `${TOPIC_KEY_PREFIX}${workspaceId}:${topicId}`;
}

export function vault_conversation_key(vaultId: string): ConversationKey {
  return `${VAULT_KEY_PREFIX}${vaultId}`;
}

export function is_topic_key(key: ConversationKey): boolean {
  return key.startsWith(TOPIC_KEY_PREFIX);
}

export function is_vault_key(key: ConversationKey): boolean {
  return key.startsWith(VAULT_KEY_PREFIX);
}

/** Topic, vault and workspace keys; every other key is a peer's user id. */
export function is_non_direct_key(key: ConversationKey): boolean {
  return key.startsWith(TOPIC_KEY_PREFIX) || key.startsWith(VAULT_KEY_PREFIX) || key.startsWith(WORKSPACE_KEY_PREFIX);
}

export function is_direct_key(key: ConversationKey): boolean {
  return !is_non_direct_key(key);
}

/** The workspace and topic ids of a topic key ("wt:<workspace>:<topic>"), or null. */
export function parse_topic_key(key: ConversationKey): { workspaceId: string; topicId: string } | null {
  if (!is_topic_key(key)) return null;
  const rest = key.slice(TOPIC_KEY_PREFIX.length);
  const colon = rest.indexOf(':');
  if (colon <= 0 || colon === rest.length - 1) return null;
  return { workspaceId: rest.slice(0, colon), topicId: rest.slice(colon + 1) };
}

export function parse_vault_key(key: ConversationKey): string | null {
  return is_vault_key(key) && key.length > VAULT_KEY_PREFIX.length ? key.slice(VAULT_KEY_PREFIX.length) : null;
}

export function same_conversation(a: ConversationRef | null, b: ConversationRef | null): boolean {
  if (a === b) return true;
  if (a === null || b === null || a.kind !== b.kind) return false;
  switch (a.kind) {
    case 'dm':
      return a.peerId === (b as typeof a).peerId;
    case 'vault':
    case 'vault-doc':
      return a.vaultId === (b as typeof a).vaultId;
    case 'vault-board':
      return a.vaultId === (b as typeof a).vaultId && a.boardId === (b as typeof a).boardId;
    case 'workspace-topic':
      return (
        a.workspaceId === (b as typeof a).workspaceId &&
        a.topicId === (b as typeof a).topicId &&
        (a.topicType ?? 'chat') === ((b as typeof a).topicType ?? 'chat')
      );
  }
}

/** The message key of a ref; boards and documents (of vaults and of topics) hold no messages. */
export function conversation_key_of(ref: ConversationRef | null): ConversationKey | null {
  switch (ref?.kind) {
    case 'dm':
      return ref.peerId;
    case 'workspace-topic':
      return is_message_topic(ref) ? topic_conversation_key(ref.workspaceId, ref.topicId) : null;
    case 'vault':
      return vault_conversation_key(ref.vaultId);
    default:
      return null;
  }
}

export function ref_matches_key(ref: ConversationRef | null, key: ConversationKey): boolean {
  const own = conversation_key_of(ref);
  return own !== null && own === key;
}

export function ref_direct_peer(ref: ConversationRef | null): string | null {
  return ref?.kind === 'dm' ? ref.peerId : null;
}

export function ref_vault_id(ref: ConversationRef | null): string | null {
  return ref?.kind === 'vault' || ref?.kind === 'vault-board' || ref?.kind === 'vault-doc' ? ref.vaultId : null;
}

// ---------------------------------------------------------------------------------------------
// System users

export const NEWS_CHANNEL_USER_ID = '00000000-0000-4000-8000-000000000001';
export const MAIN_AI_BOT_USER_ID = '00000000-0000-4000-8000-000000000002';
export const SIGMA_AI_BOT_USER_ID = '00000000-0000-4000-8000-000000000003';
export const PERSONA_AI_BOT_USER_ID = '00000000-0000-4000-8000-000000000004';

const SYSTEM_USER_NAMES: Readonly<Record<string, string>> = {
  [NEWS_CHANNEL_USER_ID]: 'Новости',
  [MAIN_AI_BOT_USER_ID]: 'Вирт ¤',
  [SIGMA_AI_BOT_USER_ID]: 'Вирт Zevuv',
  [PERSONA_AI_BOT_USER_ID]: 'Весса 2.0',
};

export function is_system_user(userId: string | null | undefined): boolean {
  return typeof userId === 'string' && Object.prototype.hasOwnProperty.call(SYSTEM_USER_NAMES, userId);
}

export function is_ai_bot(userId: string | null | undefined): boolean {
  return userId === MAIN_AI_BOT_USER_ID || userId === SIGMA_AI_BOT_USER_ID || userId === PERSONA_AI_BOT_USER_ID;
}

export function user_display_name(userId: string, username: string): string {
  return SYSTEM_USER_NAMES[userId] ?? username;
}

export function user_handle_label(userId: string, username: string): string {
  return SYSTEM_USER_NAMES[userId] ?? `@${username}`;
}

// ---------------------------------------------------------------------------------------------
// Capabilities

/** Steer the interface only; messages always travel as plain envelopes. */
export interface ConversationCapabilities {
  isE2E: boolean;
  supportsTopics: boolean;
  supportsRoles: boolean;
  supportsReadReceipts: boolean;
  isEphemeral: boolean;
  supportsComposer: boolean;
  supportsComposerAttachments: boolean;
  supportsMessageActions: boolean;
}

const NO_CAPABILITIES: ConversationCapabilities = Object.freeze({
  isE2E: false,
  supportsTopics: false,
  supportsRoles: false,
  supportsReadReceipts: false,
  isEphemeral: false,
  supportsComposer: false,
  supportsComposerAttachments: false,
  supportsMessageActions: false,
});

const DM_CAPABILITIES: ConversationCapabilities = Object.freeze({
  ...NO_CAPABILITIES,
  isE2E: true,
  supportsReadReceipts: true,
  supportsComposer: true,
  supportsComposerAttachments: true,
  supportsMessageActions: true,
});

const NEWS_CAPABILITIES: ConversationCapabilities = Object.freeze({
  ...DM_CAPABILITIES,
  supportsComposer: false,
  supportsComposerAttachments: false,
});

const VAULT_CAPABILITIES: ConversationCapabilities = Object.freeze({
  ...NO_CAPABILITIES,
  isE2E: true,
  supportsComposer: true,
  supportsComposerAttachments: true,
  supportsMessageActions: true,
});

const TOPIC_CAPABILITIES: ConversationCapabilities = Object.freeze({
  ...NO_CAPABILITIES,
  supportsTopics: true,
  supportsRoles: true,
  supportsComposer: true,
  supportsComposerAttachments: true,
  supportsMessageActions: true,
});

export function choose_capabilities(ref: ConversationRef | null): ConversationCapabilities {
  switch (ref?.kind) {
    case 'dm':
      return ref.peerId === NEWS_CHANNEL_USER_ID ? NEWS_CAPABILITIES : DM_CAPABILITIES;
    case 'vault':
      return VAULT_CAPABILITIES;
    case 'workspace-topic':
      return is_message_topic(ref) ? TOPIC_CAPABILITIES : NO_CAPABILITIES;
    default:
      return NO_CAPABILITIES;
  }
}
