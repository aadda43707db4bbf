// The composer's state, settings and actions for the open conversation, from the chat state and
// the sending services.
import { useMemo, useRef } from 'react';
import { useChatDispatch, type ChatServices, type ChatState, type LocalMessageRow } from '../core';
import type { ComposerActions, ComposerSettings, ComposerState } from '../composer/composerTypes';
import type { MemberLike } from '../composer/mentions';
import { useTypingPresence } from '../composer/useTypingPresence';
import type { SessionSource } from '../sources';
import { reply_author_label } from './rowPermissions';

type Inputs = {
  chat: ChatState;
  conversationKey: string;
  services: Partial<ChatServices>;
  rowsById: ReadonlyMap<string, LocalMessageRow>;
  ownUserId: string | null;
  ownName: string;
  peerLabel: string;
  supportsAttachments: boolean;
  isNarrow: boolean;
  /** Only a direct chat with a contact tells the peer about typing. */
  sendsTyping: boolean;
  session: SessionSource;
  /** Topics: the members offered after "@". */
  mentionMembers: readonly MemberLike[] | null;
  /** Vaults: every keystroke counts as activity, so the vault does not lock under the user's hands. */
  onActivity?: () => void;
};

export function useComposerProps(inputs: Inputs): { state: ComposerState; settings: ComposerSettings; actions: ComposerActions } {
  const dispatch = useChatDispatch();
  const { chat } = inputs;
  const latest = useRef(inputs);
  latest.current = inputs;

  const setText = useTypingPresence({
    setText: (text) => dispatch({ type: 'set-chat-input', value: text }),
    isSocketOpen: () => latest.current.session.isOnline,
    sendsTyping: inputs.sendsTyping,
    sendPresence: (status) => latest.current.session.sendPresence(status),
    onActivity: () => latest.current.onActivity?.(),
  });

  const replyTo = chat.chatReplyTo;
  const state = useMemo<ComposerState>(
    () => ({
      text: chat.chatInput,
      replyTo,
      replyAuthorLabel: replyTo ? reply_author_label(replyTo.from_id, inputs.ownUserId, inputs.ownName, inputs.peerLabel) : '',
      edit: chat.chatEditDraft,
      attachmentDraft: chat.chatAttachmentDraft,
      upload: chat.chatUpload,
    }),
    [chat.chatInput, replyTo, chat.chatEditDraft, chat.chatAttachmentDraft, chat.chatUpload, inputs.ownUserId, inputs.ownName, inputs.peerLabel],
  );

  const settings = useMemo<ComposerSettings>(
    () => ({
      conversationKey: inputs.conversationKey,
      supportsAttachments: inputs.supportsAttachments,
      isInputDisabled: false,
      isNarrow: inputs.isNarrow,
      canRecordVoice: typeof MediaRecorder !== 'undefined',
      mentionMembers: inputs.mentionMembers,
    }),
    [inputs.conversationKey, inputs.supportsAttachments, inputs.isNarrow, inputs.mentionMembers],
  );

  const actions = useMemo<ComposerActions>(() => {
    const services = () => latest.current.services;
    return {
      onTextChange: setText,
      onSend: () => services().sendChat?.(),
      onEditMessage: async (messageId, text) => {
        const row = latest.current.rowsById.get(messageId);
        return row ? ((await services().editMessage?.(row, text)) ?? false) : false;
      },
      isMessageLoaded: (messageId) => latest.current.rowsById.has(messageId),
      onClearEdit: () => {
        dispatch({ type: 'set-chat-edit-draft', draft: null });
        dispatch({ type: 'set-chat-input', value: '' });
      },
      onCancelReply: () => dispatch({ type: 'set-chat-reply-to', draft: null }),
      onPickImages: (files) => void services().pickChatImage?.(files),
      onPickFile: (file) => void services().pickChatFile?.(file),
      onRemoveImage: (index) => (index === 'all' ? services().removeChatImage?.() : services().removeChatImageAt?.(index)),
      onSendSticker: (packId, stickerId) => void services().sendSticker?.(packId, stickerId),
      onSendVoice: (bytes, mime, durationMs, waveform) => void services().sendVoiceMessage?.(bytes, mime, durationMs, waveform),
      onError: (text) => dispatch({ type: 'set-error', error: text }),
    };
  }, [dispatch, setText]);

  return { state, settings, actions };
}
