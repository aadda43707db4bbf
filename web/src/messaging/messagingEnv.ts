// What the sending, history and sync code works through. The app builds one for the page from
// the real socket, session and shell; tests build one from fakes. Nothing here reaches for a
// module-level singleton, so every send and load can run against a fake socket in Vitest.
import type { UiSound } from '../shell';
import type { ChatAction, ChatState } from './chatTypes';
import type { ConversationRef } from './conversation';
import type { MessageCalls } from './rest/messageCalls';
import type { ComposerCommand, ComposerCommandResult } from './sending/composerCommands';
import type { MessagingBlobs } from './sending/destinations';
import type { IdentityKeys } from './sodium';
import type { ConversationKey } from './types';

export type FramePayload = Record<string, unknown>;

export type MessagingEnv = {
  getState(): ChatState;
  dispatch(action: ChatAction): void;
  /** Always the current selection, for code that resumes after an await. */
  selected(): ConversationRef | null;
  /**
   * Hands a frame to the socket (or to the tab that owns it); false when nothing took it. Frames
   * other than the login's are refused while the socket is not logged in.
   */
  sendFrame(type: string, payload: FramePayload, id: string): boolean;
  ownUserId(): string | null;
  keys(): IdentityKeys | null;
  hasToken(): boolean;
  /** Tells this tab and the others that a conversation's stored messages changed. */
  announce(key: ConversationKey): void;
  now(): number;
  newId(): string;
  isOnline(): boolean;
  sound(name: UiSound): void;
  tap(): void;
  vibrateError(): void;
  calls: MessageCalls;
  blobs: MessagingBlobs;
  /** Whether the selected conversation is looked at: selected, document visible and focused. */
  isViewing(key: ConversationKey): boolean;
  /** Whether this tab owns the socket and it is logged in. */
  canUseSocket(): boolean;
  /** Waits (receipts go out a few at a time, seen marks repeat). */
  sleep(ms: number): Promise<void>;
  /** What the features do when messages change. */
  hooks: MessagingHooks;
};

/** A new direct message, as its sound and notification need it. */
export type IncomingDirect = { fromId: string; isContact: boolean; isBot: boolean; isViewing: boolean; isShown: boolean };
/** A new topic message of another author, as its sound and notification need it. */
export type IncomingTopic = { workspaceId: string; topicId: string; authorId: string; body: string; isShown: boolean; isViewing: boolean };

export type IncomingAlerts = {
  direct(message: IncomingDirect): void;
  topic(message: IncomingTopic): void;
};

/** What the messaging core asks of the features when messages change (see ./featurePorts.ts). */
export type MessagingHooks = {
  refreshUnreadCounts(): void;
  /** The workspace's topic list shows new activity or read marks. */
  refreshTopicList(workspaceId: string): void;
  /** The topic on screen is read up to its newest message (debounced by the workspaces). */
  scheduleMarkTopicRead(workspaceId: string, topicId: string): void;
  /** The sound and system notification of an incoming message. */
  alerts: IncomingAlerts;
  /** Runs a composer text that is a command instead of sending it; null when it is none. */
  runComposerCommand(command: ComposerCommand): Promise<ComposerCommandResult | null>;
};

export function set_error(env: MessagingEnv, text: string | null): void {
  env.dispatch({ type: 'set-error', error: text });
}

/** An error vibration, then the notice: the order the user feels and reads it in. */
export function show_failure(env: MessagingEnv, text: string): void {
  env.vibrateError();
  set_error(env, text);
}

export function error_text(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return typeof error === 'string' && error ? error : 'ошибка';
}
