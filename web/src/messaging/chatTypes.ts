// The conversation state's records and the actions that change it. Progress entries carry their
// time in the action (`at`), so the reducer stays a pure function of state and action.
import type { ConversationRef } from './conversation';
import type { LocalMessageRow } from './types';

export type UploadPhase = string;

/** Progress of an upload or download. */
export interface UploadProgress {
  phase: UploadPhase;
  label: string;
  loaded: number;
  total: number;
  detail?: string | null;
  approximate?: boolean;
  attempt?: number;
}

export interface ImageDraftItem {
  kind: 'image';
  bytes: Uint8Array;
  mime: string;
  width: number;
  height: number;
  previewUrl: string;
}

export type ChatAttachmentDraft =
  | { kind: 'images'; items: ImageDraftItem[] }
  | { kind: 'file'; bytes: Uint8Array; mime: string; filename: string; previewUrl?: string };

export interface ChatReplyDraft {
  messageId: string;
  from_id: string;
  previewText: string;
}

export interface ChatEditDraft extends ChatReplyDraft {
  originalText: string;
}

export interface ReactionSummary {
  emoji: string;
  count: number;
  ownSelected: boolean;
}


export type AiSurface = 'dm' | 'sigma' | 'studio_vessa';
export type ModelTier = 'fast' | 'thinking' | 'premium';

export interface AiProgressEntry {
  id: string;
  tool: string;
  label: string;
  urls?: string[];
  startedAt: number;
}

export interface AiReplyStream {
  phase: 'waiting' | 'streaming' | 'done';
  surface: AiSurface;
  modelTier: ModelTier;
  sourceMessageId: string;
  streamId: string | null;
  replyMessageId: string;
  slotCreatedAt: number | null;
  text: string;
  expectedReplyMessageId: string | null;
  activity: { kind: 'tool'; tool: string } | null;
  progressLog: AiProgressEntry[];
  imageGenAspectRatio: string | null;
}

export interface WorkspaceAiReplyStream {
  phase: 'streaming' | 'done';
  modelTier: ModelTier;
  workspaceId: string;
  topicId: string;
  streamId: string;
  messageId: string;
  sourceMessageId: string;
  slotCreatedAt: number | null;
  text: string;
  activity: { kind: 'tool'; tool: string } | null;
  progressLog: AiProgressEntry[];
}

/** A pinned message of the open conversation, as the service lists it (pinnedMessageRecords.ts). */
export interface PinnedMessage {
  message_id: string;
  [field: string]: unknown;
}

export type ReactionsByMessageId = Record<string, ReactionSummary[]>;

export interface ChatState {
  lastError: string | null;
  /** The line holds an informational result (a slash command), not a failure: no error sound. */
  lastErrorIsInfo: boolean;
  decryptError: string | null;
  selectedConversation: ConversationRef | null;
  conversationLoading: boolean;
  messages: LocalMessageRow[];
  chatHasMoreOlder: boolean;
  chatInput: string;
  chatAttachmentDraft: ChatAttachmentDraft | null;
  chatUpload: UploadProgress | null;
  chatReplyTo: ChatReplyDraft | null;
  chatEditDraft: ChatEditDraft | null;
  workspaceReactionsByMessageId: ReactionsByMessageId;
  pinnedMessages: PinnedMessage[];
  aiReplyStream: AiReplyStream | null;
  aiReplyReservedSlotBySourceId: Record<string, number>;
  aiReplySlotByReplyMessageId: Record<string, number>;
  aiReplySkipGlitchMessageId: string | null;
  workspaceAiReplyStream: WorkspaceAiReplyStream | null;
  workspaceAiReplySkipGlitchMessageId: string | null;
  aiDmPremiumMode: boolean;
}

export const initial_chat_state: ChatState = Object.freeze({
  lastError: null,
  lastErrorIsInfo: false,
  decryptError: null,
  selectedConversation: null,
  conversationLoading: false,
  messages: [],
  chatHasMoreOlder: false,
  chatInput: '',
  chatAttachmentDraft: null,
  chatUpload: null,
  chatReplyTo: null,
  chatEditDraft: null,
  workspaceReactionsByMessageId: {},
  pinnedMessages: [],
  aiReplyStream: null,
  aiReplyReservedSlotBySourceId: {},
  aiReplySlotByReplyMessageId: {},
  aiReplySkipGlitchMessageId: null,
  workspaceAiReplyStream: null,
  workspaceAiReplySkipGlitchMessageId: null,
  aiDmPremiumMode: false,
}) as ChatState;

export type WorkspaceStreamIds = { streamId: string; workspaceId: string; topicId: string; messageId: string; sourceMessageId: string };

export type ChatAction =
  | { type: 'set-error'; error: string | null; info?: boolean }
  | { type: 'set-decrypt-error'; error: string | null }
  | { type: 'set-selected-conversation'; conversation: ConversationRef | null }
  | { type: 'set-conversation-loading'; loading: boolean }
  | {
      type: 'set-messages';
      messages: LocalMessageRow[];
      hasMoreOlder?: boolean;
      conversationLoading?: boolean;
      workspaceReactionsByMessageId?: ReactionsByMessageId;
    }
  | { type: 'prepend-messages'; messages: LocalMessageRow[]; hasMoreOlder: boolean; workspaceReactionsMerge?: ReactionsByMessageId }
  | { type: 'patch-message'; messageId: string; patch: Partial<LocalMessageRow> }
  | { type: 'upsert-message'; message: LocalMessageRow }
  | { type: 'replace-message-id'; oldId: string; message: LocalMessageRow }
  | { type: 'set-chat-input'; value: string }
  | { type: 'set-chat-attachment-draft'; draft: ChatAttachmentDraft | null }
  | { type: 'set-chat-upload'; upload: UploadProgress | null }
  | { type: 'set-chat-reply-to'; draft: ChatReplyDraft | null }
  | { type: 'set-chat-edit-draft'; draft: ChatEditDraft | null }
  | { type: 'apply-workspace-reaction'; messageId: string; userId: string; emoji: string; action: 'add' | 'remove'; currentUserId: string | null }
  | { type: 'remove-message'; messageId: string }
  | { type: 'set-pinned-messages'; pins: PinnedMessage[] }
  | { type: 'add-pinned-message'; item: PinnedMessage }
  | { type: 'remove-pinned-message'; messageId: string }
  | { type: 'reset' }
  | {
      type: 'ai-reply-stream-local-waiting';
      sourceMessageId: string;
      slotCreatedAt: number | null;
      replyMessageId: string;
      modelTier?: ModelTier;
      surface?: AiSurface;
      imageGenAspectRatio?: string | null;
    }
  | { type: 'ai-reply-stream-bind-server-reply'; serverMessageId: string }
  | {
      type: 'ai-reply-stream-start';
      streamId: string;
      sourceMessageId: string;
      replyMessageId: string;
      surface?: AiSurface;
      modelTier?: ModelTier;
      slotCreatedAt?: number | null;
    }
  | { type: 'ai-reply-stream-status'; streamId: string; sourceMessageId: string; tool: string; label?: string; urls?: string[]; at: number }
  | { type: 'ai-reply-stream-delta'; streamId: string; sourceMessageId: string; delta: string }
  | { type: 'ai-reply-stream-done'; streamId: string; sourceMessageId: string; replyMessageId: string; modelTier?: ModelTier; at: number }
  | { type: 'ai-reply-stream-error'; streamId?: string; sourceMessageId?: string; message?: string }
  | { type: 'clear-ai-reply-stream' }
  | { type: 'clear-ai-reply-skip-glitch' }
  | { type: 'ai-reply-finalize-from-relay'; messageId: string }
  | ({ type: 'workspace-ai-reply-stream-start'; slotCreatedAt: number | null; modelTier?: ModelTier } & WorkspaceStreamIds)
  | ({ type: 'workspace-ai-reply-stream-status'; tool: string; label?: string; urls?: string[]; at: number } & WorkspaceStreamIds)
  | ({ type: 'workspace-ai-reply-stream-delta'; delta: string } & WorkspaceStreamIds)
  | ({ type: 'workspace-ai-reply-stream-done'; modelTier?: ModelTier; at: number } & WorkspaceStreamIds)
  | ({ type: 'workspace-ai-reply-stream-error'; message?: string } & Partial<WorkspaceStreamIds>)
  | { type: 'clear-workspace-ai-reply-stream' }
  | { type: 'clear-workspace-ai-reply-skip-glitch' }
  | { type: 'workspace-ai-reply-finalize-from-edit'; messageId: string }
  | { type: 'set-ai-dm-premium-mode'; enabled: boolean };

export type ChatActionType = ChatAction['type'];
