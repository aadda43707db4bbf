// The real-time channel bound to the app: the provider follows the signed-in identity and the
// stored token, and WireFrameRouter (inside every provider) gives the router its callbacks.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { sign_detached, step_sync_cursor, useChatApi } from '../../messaging';
import {
  RealtimeProvider,
  feature_deps,
  random_uuid_v4,
  useRealtime,
  type FrameRouterDeps,
  type RealtimeIdentityKeys,
  type RealtimeProviderProps,
} from '../../realtime';
import {
  allowed_update_url,
  get_session_token,
  invalidate_session,
  normalize_avatar_urls,
  on_session_unauthorized,
  raise_client_version_blocked,
} from '../../session';
import { useAuth } from '../../session/auth';
import { after_update_load, useAppEvent } from '../../shell';
import { useClientPlatformReport } from './platformReport';

export const VISIBILITY_CONTACTS_MIN_GAP_MS = 60000;

function has_token(): boolean {
  try {
    return get_session_token() !== null;
  } catch {
    return false;
  }
}

/** Whether a token is stored; rechecked when the identity changes and when the server rejects it. */
function useTokenPresence(identityKey: unknown): boolean {
  const [present, setPresent] = useState(has_token);
  useEffect(() => {
    setPresent(has_token());
  }, [identityKey]);
  useEffect(() => {
    const recheck = () => setPresent(has_token());
    const stopUnauthorized = on_session_unauthorized(recheck);
    // Another tab signing in or out changes the shared storage.
    window.addEventListener('storage', recheck);
    return () => {
      stopUnauthorized();
      window.removeEventListener('storage', recheck);
    };
  }, []);
  return present;
}

/** The channel runs exactly while an identity record is loaded and a token is stored. */
export function AppRealtimeProvider({
  children,
  environment,
}: {
  children: ReactNode;
  /** For tests: the socket, election and tab channel to use instead of the page's own. */
  environment?: RealtimeProviderProps['environment'];
}) {
  const auth = useAuth();
  const tokenPresent = useTokenPresence(auth.identityRow);
  return (
    <RealtimeProvider
      isSessionActive={auth.identityRow !== null && tokenPresent}
      setBoot={(item, status, detail) => auth.setBoot(item, status, detail)}
      hideBoot={() => auth.hideBoot()}
      dispatchContacts={(action) => feature_deps().dispatchContacts?.(action)}
      onTabNotice={(message) => feature_deps().onTabNotice?.(message)}
      wasReloadedByUpdate={() => after_update_load.get()}
      environment={environment}
    >
      {children}
    </RealtimeProvider>
  );
}

/** Installs the router's callbacks for the page's life and answers page visibility. */
export function WireFrameRouter() {
  const auth = useAuth();
  const chat = useChatApi();
  const realtime = useRealtime();
  const live = useRef({ auth, chat, realtime });
  live.current = { auth, chat, realtime };
  useClientPlatformReport(auth.identityRow?.userId ?? null, realtime.socketLoggedIn);

  useEffect(() => {
    const features = () => feature_deps();
    // A delayed hide must not outlive the router: it would reach a sign-in state already gone.
    const hideTimers = new Set<number>();
    const deps: FrameRouterDeps = {
      getKeys: (): RealtimeIdentityKeys | null => {
        const keys = live.current.auth.keysRef.current;
        return keys ? { userId: keys.userId, edPublicKey: keys.publicKeyEd, edSecretKey: keys.secretKeyEd, xPublicKey: keys.publicKeyX } : null;
      },
      getIdentityRow: () => {
        const row = live.current.auth.identityRowRef.current;
        return row ? { userId: row.userId } : null;
      },
      getSelectedConversation: () => live.current.chat.selectedConversationRef.current,
      getIncoming: () => features().getIncoming?.() ?? [],
      isWsLeader: () => live.current.realtime.isWsLeaderRef.current,
      voiceSessionRef: features().voiceSessionRef ?? { current: null },
      sendRealtimeCommand: (type, payload, id) => live.current.realtime.sendRealtimeCommand(type, payload, id ?? random_uuid_v4()),
      setBoot: (item, status, detail) => live.current.auth.setBoot(item, status, detail),
      hideBoot: (delayMs) => {
        if (delayMs <= 0) live.current.auth.hideBoot();
        else {
          const timer = window.setTimeout(() => {
            hideTimers.delete(timer);
            live.current.auth.hideBoot();
          }, delayMs);
          hideTimers.add(timer);
        }
      },
      dispatchChat: (action) => live.current.chat.dispatchChat(action),
      dispatchStudio: (action) => features().dispatchStudio?.(action),
      getStudioJobs: () => features().getStudioJobs?.() ?? [],
      refreshStudioJobs: () => features().refreshStudioJobs?.(),
      notifyMessagesChanged: (key) => features().notifyMessagesChanged?.(key),
      repairSync: () => features().repairSync?.(),
      getAiReplySlotCreatedAt: (id) => live.current.chat.getAiReplySlotCreatedAt(id),
      dispatchContacts: (action) => features().dispatchContacts?.(action),
      refreshContacts: () => features().refreshContacts?.(),
      refreshUnreadCounts: () => features().refreshUnreadCounts?.(),
      notifyContactsChanged: () => features().notifyContactsChanged?.(),
      dispatchRelay: (action) => live.current.realtime.dispatchRelay(action),
      setMyAvatarUrls: (avatar, avatarUrl) => live.current.auth.setMyAvatarUrls(normalize_avatar_urls(avatar, avatarUrl)),
      getToken: get_session_token,
      invalidateSession: invalidate_session,
      // The block shows an update address only when it lies on the service's own hosts.
      applyVersionBlock: (block) => raise_client_version_blocked({ ...block, updateUrl: allowed_update_url(block.updateUrl) }),
      signDetached: (message, secretKey) => sign_detached(message, secretKey),
      replaceStoredContacts: (contacts) => features().replaceStoredContacts?.(contacts),
      failOutgoingMessage: (id) => features().failOutgoingMessage?.(id),
      stepSyncCursor: step_sync_cursor,
      getMessageAiSurface: (id) => features().getMessageAiSurface?.(id),
      ensurePushRegistration: () => features().ensurePushRegistration?.(),
      wasReloadedByUpdate: () => after_update_load.get(),
      now: () => Date.now(),
      get frameHandlers() {
        return features().frameHandlers ?? {};
      },
    };
    const unregister = live.current.realtime.registerFrameDeps(deps);
    return () => {
      hideTimers.forEach((timer) => window.clearTimeout(timer));
      hideTimers.clear();
      unregister();
    };
  }, []);

  useAppEvent('quen:messages-changed', (detail) => {
    if (typeof detail?.peerId === 'string') feature_deps().onMessagesChanged?.(detail.peerId);
  });

  useEffect(() => {
    let lastContactsRequest = 0;
    const onVisible = () => {
      if (document.visibilityState !== 'visible') return;
      const { realtime: rt, auth: currentAuth } = live.current;
      if (!currentAuth.sodiumReady || !rt.isWsLeaderRef.current || rt.conn !== 'open' || !rt.socketLoggedIn) return;
      const now = Date.now();
      if (now - lastContactsRequest < VISIBILITY_CONTACTS_MIN_GAP_MS) return;
      lastContactsRequest = now;
      rt.sendRealtimeCommand('contacts.list', {});
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, []);

  return null;
}

export { WireFrameRouter as wire_frame_router };
