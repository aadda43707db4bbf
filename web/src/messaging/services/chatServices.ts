// The `useChat` members of sending, history and sync, as one record over a runtime.
import type { MessagingServices } from './chatServicesTypes';
import type { MessagingEnv } from '../messagingEnv';
import { decode_context } from '../history/directHistory';
import { decode_server_message_row } from '../history/decodeServer';
import { load_peer_messages_into_state } from '../history/localPage';
import { pick_chat_file, pick_chat_images, remove_chat_image, remove_chat_image_at } from '../sending/attachmentDraft';
import { send_chat } from '../sending/composerSend';
import { delete_chat_message } from '../sending/deleteMessage';
import { send_plaintext_message } from '../sending/directSend';
import { edit_message } from '../sending/editMessage';
import { forward_message } from '../sending/forward';
import { toggle_reaction } from '../sending/reactions';
import { retry_all_failed_outbox_sends, retry_failed_outbox_send } from '../sending/retry';
import { send_emoji, send_sticker } from '../sending/stickerSend';
import { send_workspace_text_message } from '../sending/topicSend';
import { send_voice_message } from '../sending/voiceSend';
import type { DmMigrationStatus } from '../history/dmMigration';
import type { MessagingRuntime } from './messagingRuntime';

/** Sends report through the notice line; an unexpected failure must not reach the composer. */
function guarded<A extends unknown[], R>(fallback: R, run: (...args: A) => Promise<R>): (...args: A) => Promise<R> {
  return async (...args) => {
    try {
      return await run(...args);
    } catch (error) {
      console.warn('chat action failed', error instanceof Error ? error.message : error);
      return fallback;
    }
  };
}

export function chat_services(runtime: MessagingRuntime, dmMigrationStatus: DmMigrationStatus, loadingOlder: boolean): MessagingServices {
  const env: MessagingEnv = runtime.env;
  const runPass = () => runtime.flusher.runNow();
  return {
    sendPlaintextMessage: guarded(false, (peerId, envelope, replyTo = null) => send_plaintext_message(env, peerId, envelope, replyTo)),
    sendWorkspaceTextMessage: guarded(false, (workspaceId, topicId, text, replyTo = null) =>
      send_workspace_text_message(env, workspaceId, topicId, text, replyTo),
    ),
    sendChat: guarded(undefined, () => send_chat(env)),
    sendSticker: guarded(undefined, (packId, stickerId) => send_sticker(env, packId, stickerId)),
    sendEmoji: guarded(undefined, (iconKey) => send_emoji(env, iconKey)),
    toggleReaction: guarded(undefined, (row, emoji, remove) => toggle_reaction(env, row, emoji, remove)),
    editMessage: guarded(false, (row, text) => edit_message(env, row, text)),
    deleteMessage: guarded(undefined, (row) => delete_chat_message(env, row)),
    forwardMessageToConversation: guarded(false, (row, source, target) => forward_message(env, row, source, target)),
    sendVoiceMessage: guarded(undefined, (bytes, mime, durationMs, waveform) => send_voice_message(env, bytes, mime, durationMs, waveform)),
    pickChatImage: guarded(undefined, (files) => pick_chat_images(env, files)),
    pickChatFile: guarded(undefined, (file) => pick_chat_file(env, file)),
    removeChatImage: () => remove_chat_image(env),
    removeChatImageAt: (index) => remove_chat_image_at(env, index),
    retryFailedOutboxSend: guarded(undefined, (messageId) => retry_failed_outbox_send(env, messageId, runPass)),
    retryAllFailedOutboxSends: guarded(undefined, () => retry_all_failed_outbox_sends(env, runPass)),
    loadPeerMessagesIntoState: guarded(undefined, (key, options = {}) => load_peer_messages_into_state(env, key, options)),
    loadOlderChatMessages: () => runtime.loadOlder(),
    decodeServerMessageRow: async (message) => {
      const ctx = await decode_context(env);
      return ctx ? decode_server_message_row(message, ctx) : null;
    },
    mergeServerHistory: runtime.mergeServerHistory,
    repairSync: runtime.repairSync,
    notifyMessagesChanged: (key) => env.announce(key),
    dmMigrationStatus,
    loadingOlder,
  };
}
