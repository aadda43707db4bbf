// What the composer's state contributes to a send: the reply target it may carry, and clearing
// the text, the reply and the attachment draft afterwards.
import type { ChatAttachmentDraft, ChatState } from '../chatTypes';
import { conversation_key_of } from '../conversation';
import type { MessagingEnv } from '../messagingEnv';

/** The reply draft's message id, when it is shown, of this conversation and no longer pending. */
export function composer_reply_target(state: ChatState): string | null {
  const draft = state.chatReplyTo;
  if (!draft) return null;
  const key = conversation_key_of(state.selectedConversation);
  const row = state.messages.find((m) => m.id === draft.messageId);
  if (!row || key === null || row.peerId !== key || row.pending === true) return null;
  return row.id;
}

export function release_draft(draft: ChatAttachmentDraft | null): void {
  if (!draft || typeof URL === 'undefined' || typeof URL.revokeObjectURL !== 'function') return;
  const urls = draft.kind === 'images' ? draft.items.map((item) => item.previewUrl) : draft.previewUrl ? [draft.previewUrl] : [];
  for (const url of urls) URL.revokeObjectURL(url);
}

export function clear_draft(env: MessagingEnv): void {
  release_draft(env.getState().chatAttachmentDraft);
  env.dispatch({ type: 'set-chat-attachment-draft', draft: null });
}

export function clear_reply(env: MessagingEnv): void {
  env.dispatch({ type: 'set-chat-reply-to', draft: null });
}

export function set_input(env: MessagingEnv, value: string): void {
  env.dispatch({ type: 'set-chat-input', value });
}
