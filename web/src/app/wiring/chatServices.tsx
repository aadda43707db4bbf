// The sending, history and sync members of `useChat`, wired to this page: the socket of the
// real-time channel, the session's keys and token, and the hooks other features register.
import { useMemo } from 'react';
import {
  select_ai_reply_slot_created_at,
  useMessagingServices,
  type ChatCoreApi,
  type ChatServices,
  type MessagingBridge,
  type MessagingRuntime,
} from '../../messaging';
import {
  broadcast_tab,
  feature_deps,
  message_frame_handlers,
  useRealtime,
  useRealtimeFeature,
  type IncomingContext,
  type RealtimeFeatureDeps,
} from '../../realtime';
import { get_session_token } from '../../session';
import { useAuth } from '../../session/auth';
import { raise_app_event } from '../../shell';
import { useStudioServices } from '../../studio';

function session_token(): string | null {
  try {
    return get_session_token();
  } catch {
    return null;
  }
}

/** Tells the other tabs and this one that a conversation's stored messages changed. */
export function announce_messages_changed(key: string): void {
  broadcast_tab({ type: 'messages-changed', peerId: key });
  raise_app_event('quen:messages-changed', { peerId: key });
}

function incoming_context(runtime: MessagingRuntime, api: ChatCoreApi, isLeader: () => boolean): IncomingContext {
  return Object.assign(Object.create(runtime.env) as IncomingContext, {
    isLeader,
    aiReplySlot: (id: string) => select_ai_reply_slot_created_at(api.store.getState(), id),
    alerts: () => feature_deps().incomingAlerts ?? {},
    scheduleMarkTopicRead: (workspaceId: string, topicId: string) => feature_deps().scheduleMarkTopicRead?.(workspaceId, topicId),
  });
}

/** Registers the message frames and the sync, outbox and announcement callbacks with the router. */
function useMessageFrames(runtime: MessagingRuntime, api: ChatCoreApi, isLeader: () => boolean): void {
  const registration = useMemo<RealtimeFeatureDeps>(() => {
    const ctx = incoming_context(runtime, api, isLeader);
    return {
      frameHandlers: message_frame_handlers(ctx),
      repairSync: () => runtime.repairSync(),
      failOutgoingMessage: (id) => runtime.failOutgoingMessage(id),
      notifyMessagesChanged: announce_messages_changed,
      onTabNotice: (message) => {
        if (message.type === 'messages-changed') runtime.onMessagesChanged(message.peerId);
      },
      onMessagesChanged: (key) => runtime.onMessagesChanged(key),
    };
  }, [runtime, api, isLeader]);
  useRealtimeFeature(registration);
}

/** The hook ChatProvider runs for its services. */
export function useAppChatServices(api: ChatCoreApi): Partial<ChatServices> {
  const realtime = useRealtime();
  const auth = useAuth();
  const isLeaderRef = realtime.isWsLeaderRef;
  const bridge: MessagingBridge = {
    sendFrame: (type, payload, id) => realtime.sendRealtimeCommand(type, payload, id),
    conn: realtime.conn,
    socketLoggedIn: realtime.socketLoggedIn,
    isLeader: realtime.isWsLeader,
    keys: () => auth.keysRef.current,
    token: session_token,
    userId: auth.identityRow?.userId ?? null,
    announce: announce_messages_changed,
    hooks: () => {
      const deps = feature_deps();
      return {
        refreshUnreadCounts: deps.refreshUnreadCounts,
        clearNotifications: deps.clearMessageNotifications,
        refreshTopicList: deps.refreshTopicList,
      };
    },
  };
  const { services, runtime } = useMessagingServices(api, bridge);
  const isLeader = useMemo(() => () => isLeaderRef.current, [isLeaderRef]);
  useMessageFrames(runtime, api, isLeader);
  const studio = useStudioServices();
  return useMemo(() => ({ ...services, ...studio }), [services, studio]);
}
