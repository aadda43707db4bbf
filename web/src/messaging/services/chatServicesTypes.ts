// The members sending, history and sync add to `useChat`.
import type { DmMigrationStatus } from '../history/dmMigration';
import type { LocalLoadOptions } from '../history/localPage';
import type { ConversationRef } from '../conversation';
import type { DmServerMessage } from '../rest/serverRecords';
import type { ConversationKey, LocalMessageRow } from '../types';

/** The members this folder supplies; other modules add theirs to `ChatServices` beside them. */
export interface MessagingServices {
  sendPlaintextMessage(peerId: string, envelope: string, replyTo?: string | null): Promise<boolean>;
  sendWorkspaceTextMessage(workspaceId: string, topicId: string, text: string, replyTo?: string | null): Promise<boolean>;
  sendChat(): Promise<void>;
  sendSticker(packId: string, stickerId: string): Promise<void>;
  sendEmoji(iconKey: string): Promise<void>;
  toggleReaction(row: LocalMessageRow, emoji: string, remove: boolean): Promise<void>;
  editMessage(row: LocalMessageRow, newText: string): Promise<boolean>;
  deleteMessage(row: LocalMessageRow): Promise<void>;
  forwardMessageToConversation(row: LocalMessageRow, source: ConversationRef, target: ConversationRef): Promise<boolean>;
  sendVoiceMessage(bytes: Uint8Array, mime: string, durationMs: number, waveform: number[]): Promise<void>;
  pickChatImage(files: File | File[]): Promise<void>;
  pickChatFile(file: File): Promise<void>;
  removeChatImage(): void;
  removeChatImageAt(index: number): void;
  retryFailedOutboxSend(messageId: string): Promise<void>;
  retryAllFailedOutboxSends(): Promise<void>;
  loadPeerMessagesIntoState(key: ConversationKey, options?: LocalLoadOptions): Promise<void>;
  loadOlderChatMessages(): Promise<void>;
  decodeServerMessageRow(message: DmServerMessage): Promise<LocalMessageRow | null>;
  mergeServerHistory(peerId: string): Promise<void>;
  repairSync(): Promise<void>;
  notifyMessagesChanged(key: ConversationKey): void;
  dmMigrationStatus: DmMigrationStatus;
  loadingOlder: boolean;
}

declare module '../ChatProvider' {
  // eslint-disable-next-line @typescript-eslint/no-empty-object-type
  interface ChatServices extends MessagingServices {}
}
