// The state of the conversation on screen and its reducer. The reducer is pure: loaders, senders
// and the socket router dispatch actions; effects live in ChatProvider and the hooks around it.

import { is_ai_bot, same_conversation, type ConversationRef } from './conversation';
import { envelope_reply_target, parse_envelope } from './envelope';
import { compare_rows } from './ordering';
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

/** A pinned message of the open conversation; the pins module owns its other fields. */
export interface PinnedMessage {
  message_id: string;
  [field: string]: unknown;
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
  | { type: 'ai-reply-stream-status'; streamId: string; sourceMessageId: string; tool: string; label?: string; urls?: string[]; at?: number }
  | { type: 'ai-reply-stream-delta'; streamId: string; sourceMessageId: string; delta: string }
  | { type: 'ai-reply-stream-done'; streamId: string; sourceMessageId: string; replyMessageId: string; modelTier?: ModelTier; at?: number }
  | { type: 'ai-reply-stream-error'; streamId?: string; sourceMessageId?: string; message?: string }
  | { type: 'clear-ai-reply-stream' }
  | { type: 'clear-ai-reply-skip-glitch' }
  | { type: 'ai-reply-finalize-from-relay'; messageId: string }
  | ({ type: 'workspace-ai-reply-stream-start'; slotCreatedAt: number | null; modelTier?: ModelTier } & WorkspaceStreamIds)
  | ({ type: 'workspace-ai-reply-stream-status'; tool: string; label?: string; urls?: string[]; at?: number } & WorkspaceStreamIds)
  | ({ type: 'workspace-ai-reply-stream-delta'; delta: string } & WorkspaceStreamIds)
  | ({ type: 'workspace-ai-reply-stream-done'; modelTier?: ModelTier; at?: number } & WorkspaceStreamIds)
  | ({ type: 'workspace-ai-reply-stream-error'; message?: string } & Partial<WorkspaceStreamIds>)
  | { type: 'clear-workspace-ai-reply-stream' }
  | { type: 'clear-workspace-ai-reply-skip-glitch' }
  | { type: 'workspace-ai-reply-finalize-from-edit'; messageId: string }
  | { type: 'set-ai-dm-premium-mode'; enabled: boolean };

export type ChatActionType = ChatAction['type'];

const PROGRESS_LOG_LIMIT = 6;
const FINAL_PROGRESS_TOOL = '__phase__';
const FINAL_PROGRESS_LABEL = 'Синтезирую ответ...';

// ---------------------------------------------------------------------------------------------
// Helpers

function sorted(rows: LocalMessageRow[]): LocalMessageRow[] {
  return [...rows].sort(compare_rows);
}

function without_key<T>(record: Record<string, T>, key: string | null | undefined): Record<string, T> {
  if (key == null || !Object.prototype.hasOwnProperty.call(record, key)) return record;
  const { [key]: _dropped, ...rest } = record;
  return rest;
}

function is_finite_number(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** The stream, its reservation and its reply slot go; optionally marking a message as arrived. */
function clear_ai_stream(state: ChatState, skipGlitchId?: string): ChatState {
  const stream = state.aiReplyStream;
  if (!stream && skipGlitchId === undefined) return state;
  return {
    ...state,
    aiReplyStream: null,
    aiReplyReservedSlotBySourceId: without_key(state.aiReplyReservedSlotBySourceId, stream?.sourceMessageId),
    aiReplySlotByReplyMessageId: without_key(state.aiReplySlotByReplyMessageId, stream?.replyMessageId),
    aiReplySkipGlitchMessageId: skipGlitchId ?? state.aiReplySkipGlitchMessageId,
  };
}

function is_image_or_file(row: LocalMessageRow): boolean {
  const type = parse_envelope(row.plaintext)?.content_type;
  return type === 'image' || type === 'file';
}

function is_awaited_image(stream: AiReplyStream, row: LocalMessageRow): boolean {
  return stream.imageGenAspectRatio !== null && stream.expectedReplyMessageId === row.id && is_ai_bot(row.from_id) && is_image_or_file(row);
}

function urls_equal(a: string[] | undefined, b: string[] | undefined): boolean {
  const x = a ?? [];
  const y = b ?? [];
  return x.length === y.length && x.every((url, i) => url === y[i]);
}

function append_progress(
  log: AiProgressEntry[],
  tool: string,
  label: string,
  urls: string[] | undefined,
  at: number,
): AiProgressEntry[] {
  const entry: AiProgressEntry = { id: `${tool}:${at}:${log.length}`, tool, label, startedAt: at };
  if (urls !== undefined) entry.urls = urls;
  return [...log, entry].slice(-PROGRESS_LOG_LIMIT);
}

/** The status entry adds nothing when it repeats the last one. */
function repeats_last(log: AiProgressEntry[], tool: string, label: string, urls: string[] | undefined): boolean {
  const last = log[log.length - 1];
  return last !== undefined && last.tool === tool && last.label === label && urls_equal(last.urls, urls);
}

function apply_reaction(state: ChatState, action: Extract<ChatAction, { type: 'apply-workspace-reaction' }>): ChatState {
  const current = state.workspaceReactionsByMessageId[action.messageId] ?? [];
  const isOwn = action.currentUserId !== null && action.userId === action.currentUserId;
  const index = current.findIndex((r) => r.emoji === action.emoji);
  let next: ReactionSummary[];
  if (action.action === 'add') {
    next =
      index === -1
        ? [...current, { emoji: action.emoji, count: 1, ownSelected: isOwn }]
        : current.map((r, i) => (i === index ? { ...r, count: r.count + 1, ownSelected: r.ownSelected || isOwn } : r));
  } else {
    if (index === -1 || current[index].count <= 0) return state;
    next = current
      .map((r, i) => (i === index ? { ...r, count: Math.max(0, r.count - 1), ownSelected: isOwn ? false : r.ownSelected } : r))
      .filter((r) => r.count > 0);
  }
  next.sort((a, b) => {
    if (a.ownSelected !== b.ownSelected) return a.ownSelected ? -1 : 1;
    if (a.count !== b.count) return b.count - a.count;
    return a.emoji < b.emoji ? -1 : a.emoji > b.emoji ? 1 : 0;
  });
  const reactions =
    next.length === 0
      ? without_key(state.workspaceReactionsByMessageId, action.messageId)
      : { ...state.workspaceReactionsByMessageId, [action.messageId]: next };
  return { ...state, workspaceReactionsByMessageId: reactions };
}

function upsert_message(state: ChatState, message: LocalMessageRow): ChatState {
  let next: ChatState = { ...state, messages: sorted([...state.messages.filter((m) => m.id !== message.id), message]) };

  // A bot reply must sort after the message it answers, also once the server's time replaced ours.
  const reserved = next.aiReplyReservedSlotBySourceId[message.id];
  if (is_finite_number(reserved) && message.created_at >= reserved) {
    const slot = message.created_at + 1;
    next = { ...next, aiReplyReservedSlotBySourceId: { ...next.aiReplyReservedSlotBySourceId, [message.id]: slot } };
    const stream = next.aiReplyStream;
    if (stream && stream.sourceMessageId === message.id) {
      next = {
        ...next,
        aiReplyStream: { ...stream, slotCreatedAt: slot },
        aiReplySlotByReplyMessageId: { ...next.aiReplySlotByReplyMessageId, [stream.replyMessageId]: slot },
      };
    }
  }

  const stream = next.aiReplyStream;
  if (stream && is_awaited_image(stream, message)) return clear_ai_stream(next, message.id);
  if (
    stream &&
    is_ai_bot(message.from_id) &&
    message.id !== stream.sourceMessageId &&
    envelope_reply_target(message.plaintext) === stream.sourceMessageId
  ) {
    return clear_ai_stream(next, message.id);
  }
  return next;
}

function matches_stream(stream: AiReplyStream | null, streamId: string, sourceMessageId: string): stream is AiReplyStream {
  return stream !== null && stream.streamId === streamId && stream.sourceMessageId === sourceMessageId;
}

function matches_workspace_stream(stream: WorkspaceAiReplyStream | null, ids: WorkspaceStreamIds): stream is WorkspaceAiReplyStream {
  return (
    stream !== null &&
    stream.streamId === ids.streamId &&
    stream.workspaceId === ids.workspaceId &&
    stream.topicId === ids.topicId &&
    stream.messageId === ids.messageId &&
    stream.sourceMessageId === ids.sourceMessageId
  );
}

// ---------------------------------------------------------------------------------------------
// Reducer

export function chat_reducer(state: ChatState, action: ChatAction): ChatState {
  switch (action.type) {
    case 'set-error':
      return { ...state, lastError: action.error, lastErrorIsInfo: action.error ? action.info === true : false };
    case 'set-decrypt-error':
      return { ...state, decryptError: action.error };
    case 'set-selected-conversation': {
      if (same_conversation(state.selectedConversation, action.conversation)) return state;
      return {
        ...initial_chat_state,
        lastError: state.lastError,
        lastErrorIsInfo: state.lastErrorIsInfo,
        decryptError: state.decryptError,
        aiDmPremiumMode: state.aiDmPremiumMode,
        selectedConversation: action.conversation,
        conversationLoading: action.conversation !== null,
      };
    }
    case 'set-conversation-loading':
      return { ...state, conversationLoading: action.loading };
    case 'set-messages':
      return {
        ...state,
        messages: action.messages,
        chatHasMoreOlder: action.hasMoreOlder ?? false,
        conversationLoading: action.conversationLoading ?? false,
        workspaceReactionsByMessageId: action.workspaceReactionsByMessageId ?? {},
      };
    case 'prepend-messages': {
      const shown = new Set(state.messages.map((m) => m.id));
      const added = action.messages.filter((m) => !shown.has(m.id));
      const deduped = added.filter((m, i) => added.findIndex((o) => o.id === m.id) === i);
      return {
        ...state,
        messages: sorted([...state.messages, ...deduped]),
        chatHasMoreOlder: action.hasMoreOlder,
        workspaceReactionsByMessageId: action.workspaceReactionsMerge
          ? { ...state.workspaceReactionsByMessageId, ...action.workspaceReactionsMerge }
          : state.workspaceReactionsByMessageId,
      };
    }
    case 'patch-message': {
      const index = state.messages.findIndex((m) => m.id === action.messageId);
      if (index === -1) return state;
      const messages = state.messages.slice();
      messages[index] = { ...messages[index], ...action.patch };
      return { ...state, messages };
    }
    case 'upsert-message':
      return upsert_message(state, action.message);
    case 'replace-message-id': {
      const { oldId, message } = action;
      const messages = sorted([...state.messages.filter((m) => m.id !== oldId && m.id !== message.id), message]);
      const chatReplyTo = state.chatReplyTo?.messageId === oldId ? { ...state.chatReplyTo, messageId: message.id } : state.chatReplyTo;
      return { ...state, messages, chatReplyTo };
    }
    case 'set-chat-input':
      return { ...state, chatInput: action.value };
    case 'set-chat-attachment-draft':
      return { ...state, chatAttachmentDraft: action.draft };
    case 'set-chat-upload':
      return { ...state, chatUpload: action.upload };
    case 'set-chat-reply-to':
      return { ...state, chatReplyTo: action.draft };
    case 'set-chat-edit-draft':
      return { ...state, chatEditDraft: action.draft };
    case 'apply-workspace-reaction':
      return apply_reaction(state, action);
    case 'remove-message': {
      const messages = state.messages.filter((m) => m.id !== action.messageId);
      return messages.length === state.messages.length ? state : { ...state, messages };
    }
    case 'set-pinned-messages':
      return { ...state, pinnedMessages: action.pins };
    case 'add-pinned-message':
      return { ...state, pinnedMessages: [...state.pinnedMessages.filter((p) => p.message_id !== action.item.message_id), action.item] };
    case 'remove-pinned-message':
      return { ...state, pinnedMessages: state.pinnedMessages.filter((p) => p.message_id !== action.messageId) };
    case 'reset':
      return initial_chat_state;

    case 'ai-reply-stream-local-waiting': {
      const surface = action.surface ?? 'dm';
      const slot = is_finite_number(action.slotCreatedAt) ? action.slotCreatedAt : null;
      const reservations =
        slot === null ? state.aiReplyReservedSlotBySourceId : { ...state.aiReplyReservedSlotBySourceId, [action.sourceMessageId]: slot };
      const current = state.aiReplyStream;
      if (current && current.surface === surface && current.phase === 'streaming') {
        return { ...state, aiReplyReservedSlotBySourceId: reservations };
      }
      return {
        ...state,
        aiReplyReservedSlotBySourceId: reservations,
        aiReplySlotByReplyMessageId:
          slot === null ? state.aiReplySlotByReplyMessageId : { ...state.aiReplySlotByReplyMessageId, [action.replyMessageId]: slot },
        aiReplyStream: {
          phase: 'waiting',
          surface,
          modelTier: action.modelTier ?? 'fast',
          sourceMessageId: action.sourceMessageId,
          streamId: null,
          replyMessageId: action.replyMessageId,
          slotCreatedAt: slot,
          text: '',
          expectedReplyMessageId: null,
          activity: null,
          progressLog: [],
          imageGenAspectRatio: action.imageGenAspectRatio ?? null,
        },
      };
    }
    case 'ai-reply-stream-bind-server-reply': {
      const stream = state.aiReplyStream;
      if (!stream || stream.phase !== 'waiting' || stream.streamId !== null || stream.imageGenAspectRatio === null) return state;
      const slot = state.aiReplySlotByReplyMessageId[stream.replyMessageId] ?? stream.slotCreatedAt;
      const slots = without_key(state.aiReplySlotByReplyMessageId, stream.replyMessageId);
      const next: ChatState = {
        ...state,
        aiReplySlotByReplyMessageId: is_finite_number(slot) ? { ...slots, [action.serverMessageId]: slot } : slots,
        aiReplyStream: { ...stream, replyMessageId: action.serverMessageId, expectedReplyMessageId: action.serverMessageId },
      };
      const listed = next.messages.find((m) => m.id === action.serverMessageId);
      return listed && is_awaited_image(next.aiReplyStream!, listed) ? clear_ai_stream(next, listed.id) : next;
    }
    case 'ai-reply-stream-start': {
      const current = state.aiReplyStream;
      if (current && current.phase === 'waiting' && current.streamId === null && current.imageGenAspectRatio !== null) return state;
      if (
        current &&
        current.phase === 'streaming' &&
        current.sourceMessageId !== action.sourceMessageId &&
        current.surface === (action.surface ?? 'dm')
      ) {
        return state;
      }
      const same = current !== null && current.sourceMessageId === action.sourceMessageId;
      const reserved = state.aiReplyReservedSlotBySourceId[action.sourceMessageId];
      const slot = is_finite_number(action.slotCreatedAt)
        ? action.slotCreatedAt
        : is_finite_number(reserved)
          ? reserved
          : same
            ? current.slotCreatedAt
            : null;
      let slots = state.aiReplySlotByReplyMessageId;
      if (current && current.replyMessageId !== action.replyMessageId) slots = without_key(slots, current.replyMessageId);
      if (slot !== null) slots = { ...slots, [action.replyMessageId]: slot };
      return {
        ...state,
        aiReplySlotByReplyMessageId: slots,
        aiReplyStream: {
          phase: 'streaming',
          surface: action.surface ?? (same ? current.surface : 'dm'),
          modelTier: action.modelTier ?? (same ? current.modelTier : 'fast'),
          sourceMessageId: action.sourceMessageId,
          streamId: action.streamId,
          replyMessageId: action.replyMessageId,
          slotCreatedAt: slot,
          text: same ? current.text : '',
          expectedReplyMessageId: action.replyMessageId,
          activity: null,
          progressLog: same ? current.progressLog : [],
          imageGenAspectRatio: null,
        },
      };
    }
    case 'ai-reply-stream-status': {
      const stream = state.aiReplyStream;
      if (!matches_stream(stream, action.streamId, action.sourceMessageId) || stream.phase === 'done') return state;
      const label = action.label ?? action.tool;
      if (repeats_last(stream.progressLog, action.tool, label, action.urls)) return state;
      return {
        ...state,
        aiReplyStream: {
          ...stream,
          activity: { kind: 'tool', tool: action.tool },
          progressLog: append_progress(stream.progressLog, action.tool, label, action.urls, action.at ?? Date.now()),
        },
      };
    }
    case 'ai-reply-stream-delta': {
      const stream = state.aiReplyStream;
      if (!matches_stream(stream, action.streamId, action.sourceMessageId)) return state;
      return { ...state, aiReplyStream: { ...stream, text: stream.text + action.delta, phase: 'streaming', activity: null } };
    }
    case 'ai-reply-stream-done': {
      const stream = state.aiReplyStream;
      if (!matches_stream(stream, action.streamId, action.sourceMessageId)) return state;
      return {
        ...state,
        aiReplyStream: {
          ...stream,
          phase: 'done',
          modelTier: action.modelTier ?? stream.modelTier,
          expectedReplyMessageId: action.replyMessageId,
          activity: null,
          progressLog: append_progress(stream.progressLog, FINAL_PROGRESS_TOOL, FINAL_PROGRESS_LABEL, undefined, action.at ?? Date.now()),
        },
      };
    }
    case 'ai-reply-stream-error': {
      const stream = state.aiReplyStream;
      if (!stream) return state;
      if (action.streamId !== undefined && action.streamId !== stream.streamId) return state;
      if (action.sourceMessageId !== undefined && action.sourceMessageId !== stream.sourceMessageId) return state;
      return clear_ai_stream(state);
    }
    case 'clear-ai-reply-stream':
      return clear_ai_stream(state);
    case 'clear-ai-reply-skip-glitch':
      return state.aiReplySkipGlitchMessageId === null ? state : { ...state, aiReplySkipGlitchMessageId: null };
    case 'ai-reply-finalize-from-relay': {
      const stream = state.aiReplyStream;
      if (!stream || stream.expectedReplyMessageId !== action.messageId) return state;
      return clear_ai_stream(state, action.messageId);
    }

    case 'workspace-ai-reply-stream-start':
      return {
        ...state,
        workspaceAiReplyStream: {
          phase: 'streaming',
          modelTier: action.modelTier ?? 'fast',
          workspaceId: action.workspaceId,
          topicId: action.topicId,
          streamId: action.streamId,
          messageId: action.messageId,
          sourceMessageId: action.sourceMessageId,
          slotCreatedAt: is_finite_number(action.slotCreatedAt) ? action.slotCreatedAt : null,
          text: '',
          activity: null,
          progressLog: [],
        },
      };
    case 'workspace-ai-reply-stream-status': {
      const stream = state.workspaceAiReplyStream;
      if (!matches_workspace_stream(stream, action) || stream.phase === 'done') return state;
      const label = action.label ?? action.tool;
      if (repeats_last(stream.progressLog, action.tool, label, action.urls)) return state;
      return {
        ...state,
        workspaceAiReplyStream: {
          ...stream,
          activity: { kind: 'tool', tool: action.tool },
          progressLog: append_progress(stream.progressLog, action.tool, label, action.urls, action.at ?? Date.now()),
        },
      };
    }
    case 'workspace-ai-reply-stream-delta': {
      const stream = state.workspaceAiReplyStream;
      if (!matches_workspace_stream(stream, action)) return state;
      return { ...state, workspaceAiReplyStream: { ...stream, text: stream.text + action.delta, phase: 'streaming', activity: null } };
    }
    case 'workspace-ai-reply-stream-done': {
      const stream = state.workspaceAiReplyStream;
      if (!matches_workspace_stream(stream, action)) return state;
      return {
        ...state,
        workspaceAiReplyStream: {
          ...stream,
          phase: 'done',
          modelTier: action.modelTier ?? stream.modelTier,
          activity: null,
          progressLog: append_progress(stream.progressLog, FINAL_PROGRESS_TOOL, FINAL_PROGRESS_LABEL, undefined, action.at ?? Date.now()),
        },
      };
    }
    case 'workspace-ai-reply-stream-error': {
      const stream = state.workspaceAiReplyStream;
      if (!stream) return state;
      const differs = (['workspaceId', 'topicId', 'messageId', 'streamId'] as const).some(
        (key) => action[key] !== undefined && action[key] !== stream[key],
      );
      return differs ? state : { ...state, workspaceAiReplyStream: null };
    }
    case 'clear-workspace-ai-reply-stream':
      return state.workspaceAiReplyStream === null ? state : { ...state, workspaceAiReplyStream: null };
    case 'clear-workspace-ai-reply-skip-glitch':
      return state.workspaceAiReplySkipGlitchMessageId === null ? state : { ...state, workspaceAiReplySkipGlitchMessageId: null };
    case 'workspace-ai-reply-finalize-from-edit': {
      const stream = state.workspaceAiReplyStream;
      if (!stream || stream.messageId !== action.messageId) return state;
      return { ...state, workspaceAiReplyStream: null, workspaceAiReplySkipGlitchMessageId: action.messageId };
    }
    case 'set-ai-dm-premium-mode':
      return { ...state, aiDmPremiumMode: action.enabled };
    default:
      return state;
  }
}

/** The display time of a bot reply: its recorded slot, else the live stream's when it is that reply. */
export function select_ai_reply_slot_created_at(state: ChatState, replyMessageId: string): number | null {
  const recorded = state.aiReplySlotByReplyMessageId[replyMessageId];
  if (is_finite_number(recorded)) return recorded;
  const stream = state.aiReplyStream;
  return stream && stream.replyMessageId === replyMessageId ? stream.slotCreatedAt : null;
}
