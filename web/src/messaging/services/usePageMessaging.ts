// The sending, history and sync members of `useChat` on this page: the socket of the real-time
// channel, the signed-in session's keys and token, the features' ports, and the frames the
// messaging core owns, the pinned messages' among them.
import { useMemo, useRef } from 'react';
import { announce_messages_changed, useRealtime } from '../../realtime';
import { get_session_token } from '../../session';
import { useAuth } from '../../session/auth';
import { useFeaturePorts } from '../../shell';
import type { ChatCoreApi } from '../ChatProvider';
import { useIncomingFrames } from '../incoming/useIncomingFrames';
import type { MessagingHooks } from '../messagingEnv';
import { usePinnedMessagesSync } from '../pins/usePinnedMessagesSync';
import type { MessagingServices } from './chatServicesTypes';
import { useMessagingServices, type MessagingBridge } from './useMessagingServices';

function session_token(): string | null {
  try {
    return get_session_token();
  } catch {
    return null;
  }
}

/** What the features do when messages change, read anew whenever the runtime asks. */
function useMessagingHooks(): { current: MessagingHooks } {
  const ports = useFeaturePorts();
  const refreshUnreadCounts = ports.useUnreadCountsRefresh();
  const alerts = ports.useIncomingAlerts();
  const latest: MessagingHooks = {
    refreshUnreadCounts,
    refreshTopicList: ports.refreshTopicList,
    scheduleMarkTopicRead: ports.scheduleMarkTopicRead,
    alerts,
    runComposerCommand: ports.runComposerCommand,
  };
  const hooks = useRef(latest);
  hooks.current = latest;
  return hooks;
}

export function usePageMessaging(api: ChatCoreApi): MessagingServices {
  const realtime = useRealtime();
  const auth = useAuth();
  const hooks = useMessagingHooks();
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
    hooks: () => hooks.current,
  };
  const { services, runtime } = useMessagingServices(api, bridge);
  const isLeader = useMemo(() => () => isLeaderRef.current, [isLeaderRef]);
  useIncomingFrames(runtime, api, isLeader);
  usePinnedMessagesSync(api, auth.identityRow?.userId ?? null);
  return services;
}
