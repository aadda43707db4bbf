import type { ReactNode } from 'react';
import type { ChatAttachmentDraft, ChatEditDraft, ChatReplyDraft, UploadProgress } from '../core';
import type { HintItem, MemberLike } from './mentions';

/** What the conversation state holds for the composer (it keeps no text of its own). */
export type ComposerState = {
  text: string;
  replyTo: ChatReplyDraft | null;
  replyAuthorLabel: string;
  edit: ChatEditDraft | null;
  attachmentDraft: ChatAttachmentDraft | null;
  upload: UploadProgress | null;
};

export type ComposerAiChat = {
  /** The chat's reply stream runs for the chat on screen. */
  isStreamBusy: boolean;
  isCreditsExhausted: boolean;
  isPremiumOn: boolean;
  onTogglePremium(next: boolean): void;
  /** After a send: the view reloads the AI usage. */
  onSent(): void;
};

export type ComposerSettings = {
  /** Remounts the composer's own state (picker, hints, the AI send hold) per conversation. */
  conversationKey: string;
  placeholder?: string;
  supportsAttachments: boolean;
  /** An AI-bot chat with exhausted credits: no picker, attach, microphone or send. */
  isInputDisabled: boolean;
  isVoiceDisabled?: boolean;
  isNarrow: boolean;
  canRecordVoice: boolean;
  ai?: ComposerAiChat | null;
  /** Topics: the hints of the commands that fit the first line (the view computes them). */
  slashHints?: readonly HintItem[] | null;
  /** Topics: the workspace members offered after "@". */
  mentionMembers?: readonly MemberLike[] | null;
  /** Leads the attach cluster (the AI premium toggle is built in; this is for anything else). */
  leading?: ReactNode;
};

export type ComposerActions = {
  onTextChange(text: string): void;
  /** Sends the composer's content (text, attachment draft, reply); failures are reported by the sender. */
  onSend(): unknown;
  onEditMessage(messageId: string, text: string): Promise<boolean>;
  /** Whether the edited message is still loaded. */
  isMessageLoaded(messageId: string): boolean;
  /** Clears the edit draft and the text. */
  onClearEdit(): void;
  onCancelReply(): void;
  onPickImages(files: File[]): void;
  onPickFile(file: File): void;
  onRemoveImage(index: number | 'all'): void;
  onSendSticker?: (packId: string, stickerId: string) => void;
  onSendVoice?: (bytes: Uint8Array, mimeType: string, durationMs: number, waveform: number[]) => void;
  onError(text: string): void;
};
