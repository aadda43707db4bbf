// What the frame router works through. wire_frame_router installs one set for the page's life.
import type { FramePayload, RealtimeFrame, ServerFrameType, ServerPayload } from './frames';
import type { AiSurface, ChatAction, SyncCursorStep } from '../messaging';
import type { ClientVersionBlock } from '../session';
import type { BootItemKey, BootItemState } from '../shell';
import type { RelayAction } from './relayModel';

/** The device's identity keys as the router needs them (raw bytes, held in memory while signed in). */
export type RealtimeIdentityKeys = {
  userId: string;
  edPublicKey: Uint8Array;
  edSecretKey: Uint8Array;
  xPublicKey: Uint8Array;
};

export type RealtimeIdentityRow = { userId: string };

/** The chat actions the router dispatches: the error line and the AI reply streams. */
export type RouterChatAction = Extract<
  ChatAction,
  {
    type:
      | 'set-error'
      | 'ai-reply-stream-start'
      | 'ai-reply-stream-delta'
      | 'ai-reply-stream-status'
      | 'ai-reply-stream-done'
      | 'ai-reply-stream-error'
      | 'workspace-ai-reply-stream-start'
      | 'workspace-ai-reply-stream-delta'
      | 'workspace-ai-reply-stream-status'
      | 'workspace-ai-reply-stream-done'
      | 'workspace-ai-reply-stream-error';
  }
>;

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
  setBoot(item: BootItemKey, status: BootItemState, detail: string): void;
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
  applyVersionBlock(block: ClientVersionBlock): void;
  signDetached(message: Uint8Array, secretKey: Uint8Array): Uint8Array | Promise<Uint8Array>;
  replaceStoredContacts(contacts: unknown[]): void | Promise<void>;
  /** Takes a refused direct message out of the outbox and marks it failed (announced and patched). */
  failOutgoingMessage(messageId: string): void | Promise<void>;
  /**
   * Moves the cursor to `seq` when `seq` directly follows it, reading and writing in one step so
   * that another tab cannot move it in between; whether it moved and the cursor after the step.
   * Steps are taken in the order they are asked for.
   */
  stepSyncCursor(seq: number): SyncCursorStep | Promise<SyncCursorStep>;
  /** The AI surface of a stored source message, when it is stored. */
  getMessageAiSurface(messageId: string): AiSurface | undefined | Promise<AiSurface | undefined>;
  /** The time actions carry into the reducers (progress entries). */
  now(): number;
  ensurePushRegistration(): void;
  /** True right after a service-worker update reloaded the page: the overlay goes at once. */
  wasReloadedByUpdate(): boolean;
  frameHandlers: FeatureFrameHandlers;
};

export type { ServerFrameType };
