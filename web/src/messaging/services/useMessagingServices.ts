// The sending, history and sync members of `useChat`, and the effects that drive them: loading
// the selected conversation, the outbox flusher, the catch-up after (re)connections, and the
// look-ups of missing messages. They run over a bridge to the socket, the session's keys and
// token and the features' ports, which usePageMessaging builds from the page's own.
import { useEffect, useMemo, useRef, useState } from 'react';
import { haptic_error, haptic_tap, play_ui_sound } from '../../shell';
import type { ChatCoreApi } from '../ChatProvider';
import { initial_dm_migration_status, type DmMigrationStatus } from '../history/dmMigration';
import { message_calls } from '../rest/messageCalls';
import { default_messaging_blobs } from '../sending/destinations';
import { release_unacknowledged_direct } from '../sending/outboxAdmission';
import type { IdentityKeys } from '../sodium';
import { own_user_id } from '../sending/ownUser';
import { is_shown } from '../rowUpdates';
import type { FramePayload, MessagingEnv, MessagingHooks } from '../messagingEnv';
import type { ConversationKey } from '../types';
import { chat_services } from './chatServices';
import { MessagingRuntime } from './messagingRuntime';
import type { MessagingServices } from './chatServicesTypes';

/** The socket's current state, the session's keys and token, and the features' ports. */
export type MessagingBridge = {
  /** The frame function of the socket (false when nothing took the frame). */
  sendFrame(type: string, payload: FramePayload, id: string): boolean;
  conn: string;
  socketLoggedIn: boolean;
  isLeader: boolean;
  keys(): IdentityKeys | null;
  token(): string | null;
  /** The identity's user id while one is signed in (restarts what belongs to a user). */
  userId: string | null;
  announce(key: ConversationKey): void;
  hooks(): MessagingHooks;
};

function document_is_viewed(): boolean {
  if (typeof document === 'undefined') return true;
  return document.visibilityState === 'visible' && (typeof document.hasFocus !== 'function' || document.hasFocus());
}

function local_storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function build_env(api: ChatCoreApi, bridge: { current: MessagingBridge }): MessagingEnv {
  const env: MessagingEnv = {
    getState: () => api.store.getState(),
    dispatch: (action) => api.dispatchChat(action),
    selected: () => api.selectedConversationRef.current,
    sendFrame: (type, payload, id) => bridge.current.sendFrame(type, payload, id),
    ownUserId: () => own_user_id(bridge.current.keys(), bridge.current.token()),
    keys: () => bridge.current.keys(),
    hasToken: () => bridge.current.token() !== null,
    announce: (key) => bridge.current.announce(key),
    now: () => Date.now(),
    newId: () => crypto.randomUUID(),
    isOnline: () => typeof navigator === 'undefined' || navigator.onLine !== false,
    sound: (name) => play_ui_sound(name),
    tap: () => haptic_tap(),
    vibrateError: () => haptic_error(),
    calls: message_calls,
    blobs: default_messaging_blobs,
    isViewing: (key) => is_shown(env, key) && document_is_viewed(),
    canUseSocket: () => bridge.current.isLeader && bridge.current.socketLoggedIn && bridge.current.conn === 'open',
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    hooks: bridge.current.hooks(),
  };
  Object.defineProperty(env, 'hooks', { get: () => bridge.current.hooks() });
  return env;
}

/** Drives the runtime from the socket's state and the page's visibility. */
function useCatchUp(runtime: MessagingRuntime, bridge: MessagingBridge): void {
  const ready = bridge.isLeader && bridge.socketLoggedIn && bridge.conn === 'open';
  useEffect(() => {
    if (bridge.isLeader && !ready) void release_unacknowledged_direct().catch(() => undefined);
    runtime.flusher.nudge();
    if (ready) runtime.catchUp(true);
  }, [runtime, ready, bridge.conn, bridge.isLeader]);
  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState !== 'visible') return;
      runtime.catchUp(false);
      runtime.onViewingAgain();
    };
    const onFocus = () => runtime.onViewingAgain();
    document.addEventListener('visibilitychange', onVisible);
    window.addEventListener('focus', onFocus);
    return () => {
      document.removeEventListener('visibilitychange', onVisible);
      window.removeEventListener('focus', onFocus);
    };
  }, [runtime]);
}

/** Loads each new selection and looks up what the shown list refers to. */
function useSelectionEffects(api: ChatCoreApi, runtime: MessagingRuntime): void {
  useEffect(() => {
    let last = api.store.getState();
    const onChange = () => {
      const next = api.store.getState();
      const previous = last;
      last = next;
      if (next.selectedConversation !== previous.selectedConversation) {
        void runtime.select(next.selectedConversation).catch((error) => console.warn('conversation load failed', error));
      }
      if (next.messages !== previous.messages || next.pinnedMessages !== previous.pinnedMessages) runtime.scheduleMissingLookup();
    };
    void runtime.select(last.selectedConversation).catch(() => undefined);
    return api.store.subscribe(onChange);
  }, [api, runtime]);
}

export function useMessagingServices(api: ChatCoreApi, bridge: MessagingBridge): { services: MessagingServices; runtime: MessagingRuntime } {
  const bridgeRef = useRef(bridge);
  bridgeRef.current = bridge;
  const [migrationStatus, setMigrationStatus] = useState<DmMigrationStatus>(initial_dm_migration_status);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [runtime] = useState(
    () =>
      new MessagingRuntime(build_env(api, bridgeRef), {
        timers: {
          setInterval: (fn, ms) => setInterval(fn, ms),
          clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
          setTimeout: (fn, ms) => setTimeout(fn, ms),
          clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
        },
        cursorStorage: local_storage,
        onMigrationStatus: setMigrationStatus,
        onLoadingOlder: setLoadingOlder,
      }),
  );
  useEffect(() => {
    if (bridge.userId === null) return undefined;
    runtime.start();
    return () => runtime.stop();
  }, [runtime, bridge.userId]);
  useCatchUp(runtime, bridge);
  useSelectionEffects(api, runtime);
  const services = useMemo(() => chat_services(runtime, migrationStatus, loadingOlder), [runtime, migrationStatus, loadingOlder]);
  return { services, runtime };
}
