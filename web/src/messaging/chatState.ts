// The state of the conversation on screen and its reducer. The reducer is pure: loaders, senders
// and the socket router dispatch actions (with the time where an entry needs one); effects live
// in ChatProvider and the hooks around it. The AI reply streams have their own module.
import { assertNever } from '../shell';
import { ai_stream_reducer, is_ai_stream_action, settle_ai_reply } from './aiStreams';
import type { ChatAction, ChatState, ReactionSummary } from './chatTypes';
import { initial_chat_state } from './chatTypes';
import { same_conversation } from './conversation';
import { indexed_rows, with_older_rows, with_patched_row, with_row, without_row } from './messageList';
import type { LocalMessageRow } from './types';

function without_key<T>(record: Record<string, T>, key: string): Record<string, T> {
  if (!Object.prototype.hasOwnProperty.call(record, key)) return record;
  const { [key]: _dropped, ...rest } = record;
  return rest;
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
  const next: ChatState = { ...state, messages: with_row(state.messages, message) };
  return settle_ai_reply(next, message);
}

export function chat_reducer(state: ChatState, action: ChatAction): ChatState {
  if (is_ai_stream_action(action)) return ai_stream_reducer(state, action);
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
        messages: indexed_rows(action.messages),
        chatHasMoreOlder: action.hasMoreOlder ?? false,
        conversationLoading: action.conversationLoading ?? false,
        workspaceReactionsByMessageId: action.workspaceReactionsByMessageId ?? {},
      };
    case 'prepend-messages': {
      return {
        ...state,
        messages: with_older_rows(state.messages, action.messages),
        chatHasMoreOlder: action.hasMoreOlder,
        workspaceReactionsByMessageId: action.workspaceReactionsMerge
          ? { ...state.workspaceReactionsByMessageId, ...action.workspaceReactionsMerge }
          : state.workspaceReactionsByMessageId,
      };
    }
    case 'patch-message': {
      const messages = with_patched_row(state.messages, action.messageId, action.patch);
      return messages === state.messages ? state : { ...state, messages };
    }
    case 'upsert-message':
      return upsert_message(state, action.message);
    case 'replace-message-id': {
      const { oldId, message } = action;
      const messages = with_row(state.messages, message, [oldId, message.id]);
      const chatReplyTo = state.chatReplyTo?.messageId === oldId ? { ...state.chatReplyTo, messageId: message.id } : state.chatReplyTo;
      return { ...state, messages, chatReplyTo };
    }
    case 'set-chat-input':
      return state.chatInput === action.value ? state : { ...state, chatInput: action.value };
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
      const messages = without_row(state.messages, action.messageId);
      return messages === state.messages ? state : { ...state, messages };
    }
    case 'set-pinned-messages':
      return { ...state, pinnedMessages: action.pins };
    case 'add-pinned-message':
      return { ...state, pinnedMessages: [...state.pinnedMessages.filter((p) => p.message_id !== action.item.message_id), action.item] };
    case 'remove-pinned-message':
      return { ...state, pinnedMessages: state.pinnedMessages.filter((p) => p.message_id !== action.messageId) };
    case 'reset':
      return initial_chat_state;
    case 'set-ai-dm-premium-mode':
      return { ...state, aiDmPremiumMode: action.enabled };
    default:
      return assertNever(action, state);
  }
}

export const select_selected_conversation = (state: ChatState) => state.selectedConversation;
export const select_chat_input = (state: ChatState) => state.chatInput;
export const select_last_error = (state: ChatState) => state.lastError;
export const select_decrypt_error = (state: ChatState) => state.decryptError;
