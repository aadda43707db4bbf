// What the frame router works through. wire_frame_router installs one set for the page's life.
import type { FramePayload, RealtimeFrame, ServerFrameType, ServerPayload } from './frames';
import type { BootItemKey, BootItemStatus, RelayAction } from './relayModel';

/** The device's identity keys as the router needs them (raw bytes, held in memory while signed in). */
export type RealtimeIdentityKeys = {
  userId: string;
  edPublicKey: Uint8Array;
  edSecretKey: Uint8Array;
  xPublicKey: Uint8Array;
};

export type RealtimeIdentityRow = { userId: string };

export type ModelTier = 'fast' | 'thinking' | 'premium';

/** Chat actions the router dispatches; the chat reducer owns their meaning. */
export type RouterChatAction =
  | { type: 'set-error'; error: string | null }
  | {
      type: 'ai-reply-stream-start';
      streamId: string;
      sourceMessageId: string;
      replyMessageId: string;
      surface?: string;
      modelTier?: ModelTier;
    }
  | { type: 'ai-reply-stream-delta'; streamId: string; sourceMessageId: string; delta: string }
  | { type: 'ai-reply-stream-status'; streamId: string; sourceMessageId: string; tool: string; label?: string; urls?: string[] }
  | { type: 'ai-reply-stream-done'; streamId: string; sourceMessageId: string; replyMessageId: string; modelTier?: ModelTier }
  | { type: 'ai-reply-stream-error'; streamId?: string; sourceMessageId?: string; message?: string }
  | ({ type: 'workspace-ai-reply-stream-start'; slotCreatedAt: number; modelTier?: ModelTier } & TopicStreamIds)
  | ({ type: 'workspace-ai-reply-stream-delta'; delta: string } & TopicStreamIds)
  | ({ type: 'workspace-ai-reply-stream-status'; tool: string; label?: string; urls?: string[] } & TopicStreamIds)
  | ({ type: 'workspace-ai-reply-stream-done'; modelTier?: ModelTier } & TopicStreamIds)
  | ({ type: 'workspace-ai-reply-stream-error' } & Partial<TopicStreamIds> & { message?: string });

export type TopicStreamIds = {
  streamId: string;
  workspaceId: string;
  topicId: string;
  messageId: string;
  sourceMessageId: string;
};

export type StudioJobPatch = Record<string, unknown> & { id: string };
export type RouterStudioAction =
  | { type: 'studio-job-upsert'; job: StudioJobPatch }
  | { type: 'studio-job-patch'; id: string; patch: Record<string, unknown> };

export type RouterContactsAction = { type: 'reset-presence' } | { type: 'merge-incoming'; requests: unknown[] };

/**
 * Handlers that the contacts, message, pin and call features install. Each receives a payload
 * whose required members are already checked.
 */
export type LaterFrameType =
  | 'contacts.list'
  | 'contacts.request_notify'
  | 'contacts.accepted'
  | 'presence.update'
  | 'msg.ack'
  | 'msg.relay'
  | 'msg.edit.relay'
  | 'msg.delete.relay'
  | 'msg.delivered'
  | 'msg.read'
  | 'workspace.msg.relay'
  | 'workspace.msg.ephemeral'
  | 'workspace.msg.edit.relay'
  | 'workspace.msg.ack'
  | 'workspace.reaction.relay'
  | 'workspace.topicpin.relay'
  | 'workspace.msgpin.relay'
  | 'dm.msgpin.relay'
  | 'call.relay'
  | 'call.unavailable'
  | 'call.ended';

export type FeatureFrameHandlers = {
  [K in LaterFrameType]?: (payload: ServerPayload<K>, frame: RealtimeFrame) => void | Promise<void>;
};

export type FrameRouterDeps = {
  getKeys(): RealtimeIdentityKeys | null;
  getIdentityRow(): RealtimeIdentityRow | null;
  getSelectedConversation(): unknown;
  getIncoming(): unknown[];
  isWsLeader(): boolean;
  voiceSessionRef: { current: unknown };
  sendRealtimeCommand(frameType: string, payload: FramePayload, id?: string): boolean;
  setBoot(item: BootItemKey, status: BootItemStatus, detail: string): void;
  /** Hides the boot overlay after the delay (0: at once). */
  hideBoot(delayMs: number): void;
  dispatchChat(action: RouterChatAction): void;
  dispatchStudio(action: RouterStudioAction): void;
  getStudioJobs(): ReadonlyArray<{ id: string }>;
  refreshStudioJobs(): void;
  notifyMessagesChanged(conversationKey: string): void;
  repairSync(): void | Promise<void>;
  getAiReplySlotCreatedAt(sourceMessageId: string): number | null;
  dispatchContacts(action: RouterContactsAction): void;
  refreshContacts(): void;
  refreshUnreadCounts(): void;
  notifyContactsChanged(): void;
  dispatchRelay(action: RelayAction): void;
  setMyAvatarUrls(avatar: unknown, avatarUrl: unknown): void;

  // The seams into the session, the messaging store and the crypto wrappers.
  getToken(): string | null;
  invalidateSession(): void;
  applyVersionBlock(block: {
    code: 'CLIENT_VERSION_REQUIRED' | 'CLIENT_VERSION_INVALID' | 'CLIENT_VERSION_TOO_LOW';
    minVersion: string;
    updateUrl: string | null;
  }): void;
  signDetached(message: Uint8Array, secretKey: Uint8Array): Uint8Array | Promise<Uint8Array>;
  replaceStoredContacts(contacts: unknown[]): void | Promise<void>;
  /** Takes a refused direct message out of the outbox and marks it failed (announced and patched). */
  failOutgoingMessage(messageId: string): void | Promise<void>;
  getSyncCursor(): number | Promise<number>;
  setSyncCursor(seq: number): void | Promise<void>;
  /** The AI surface of a stored source message, when it is stored. */
  getMessageAiSurface(messageId: string): string | undefined | Promise<string | undefined>;
  ensurePushRegistration(): void;
  /** True right after a service-worker update reloaded the page: the overlay goes at once. */
  wasReloadedByUpdate(): boolean;
  frameHandlers: FeatureFrameHandlers;
};

export type { ServerFrameType };
