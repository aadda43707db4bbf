// A MessagingEnv for unit tests: a chat store of its own, a socket whose answer the test sets,
// a clock the test moves, and service calls the test scripts. Every frame and announcement is
// recorded.
import { create_chat_store } from '../chatStore';
import type { ConversationRef } from '../conversation';
import type { IncomingDirect, IncomingTopic, MessagingEnv } from '../messagingEnv';
import type { MessageCalls } from '../rest/messageCalls';

export type SentFrame = { type: string; payload: Record<string, unknown>; id: string };

/** What the features' hooks were asked, in order. */
export type HookCalls = {
  unreadRefreshes: number;
  topicListRefreshes: string[];
  readMarks: string[];
  alerts: Array<IncomingDirect | IncomingTopic>;
};

export type FakeMessagingEnv = MessagingEnv & {
  frames: SentFrame[];
  announced: string[];
  hookCalls: HookCalls;
  /** Whether the socket takes frames now. */
  socketTakes: boolean;
  clock: number;
  selection: ConversationRef | null;
};

export function fake_messaging_env(calls: Partial<MessageCalls> = {}, userId = 'me'): FakeMessagingEnv {
  const store = create_chat_store();
  let counter = 0;
  const hookCalls: HookCalls = { unreadRefreshes: 0, topicListRefreshes: [], readMarks: [], alerts: [] };
  const env: FakeMessagingEnv = {
    frames: [],
    announced: [],
    hookCalls,
    socketTakes: true,
    clock: 1_000_000,
    selection: null,
    getState: () => store.getState(),
    dispatch: (action) => store.dispatch(action),
    selected: () => env.selection,
    sendFrame(type, payload, id) {
      if (!env.socketTakes) return false;
      env.frames.push({ type, payload, id });
      return true;
    },
    ownUserId: () => userId,
    keys: () => null,
    hasToken: () => true,
    announce: (key) => {
      env.announced.push(key);
    },
    now: () => env.clock,
    newId: () => `00000000-0000-4000-8000-${String(++counter).padStart(12, '0')}`,
    isOnline: () => true,
    sound: () => undefined,
    tap: () => undefined,
    vibrateError: () => undefined,
    calls: calls as MessageCalls,
    blobs: {
      upload: () => Promise.reject(new Error('no uploads here')),
      download: () => Promise.reject(new Error('no downloads here')),
    },
    isViewing: () => false,
    canUseSocket: () => true,
    sleep: () => Promise.resolve(),
    hooks: {
      refreshUnreadCounts: () => {
        hookCalls.unreadRefreshes += 1;
      },
      refreshTopicList: (workspaceId) => hookCalls.topicListRefreshes.push(workspaceId),
      scheduleMarkTopicRead: (workspaceId, topicId) => hookCalls.readMarks.push(`${workspaceId}:${topicId}`),
      alerts: { direct: (message) => hookCalls.alerts.push(message), topic: (message) => hookCalls.alerts.push(message) },
      runComposerCommand: () => Promise.resolve(null),
    },
  };
  return env;
}
