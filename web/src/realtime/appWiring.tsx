// The real-time channel bound to the app: the provider follows the signed-in identity and the
// stored token, and WireFrameRouter (placed inside every provider) gives the router its callbacks.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useChat } from '../messaging/ChatProvider';
import type { ChatAction } from '../messaging/chatState';
import { META_SYNC_LAST_SEQ, open_user_db } from '../messaging/db';
import { sign_detached } from '../messaging/sodium';
import { useAuth } from '../session/auth/AuthProvider';
import {
  allowed_update_url,
  get_session_token,
  invalidate_session,
  normalize_avatar_urls,
  raise_client_version_blocked,
  SESSION_UNAUTHORIZED_EVENT,
} from '../session';
import { after_update_load } from '../shell';
import { feature_deps } from './featureDeps';
import { random_uuid_v4 } from './frames';
import { RealtimeProvider, useRealtime, type RealtimeProviderProps } from './RealtimeProvider';
import type { FrameRouterDeps, RealtimeIdentityKeys } from './routerDeps';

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
    window.addEventListener(SESSION_UNAUTHORIZED_EVENT, recheck);
    window.addEventListener('storage', recheck);
    return () => {
      window.removeEventListener(SESSION_UNAUTHORIZED_EVENT, recheck);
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

async function read_sync_cursor(): Promise<number> {
  try {
    const db = await open_user_db();
    const row = (await db.get('meta', META_SYNC_LAST_SEQ)) as { value?: unknown } | undefined;
    return typeof row?.value === 'number' ? row.value : 0;
  } catch {
    return 0;
  }
}

async function raise_sync_cursor(seq: number): Promise<void> {
  const db = await open_user_db();
  const row = (await db.get('meta', META_SYNC_LAST_SEQ)) as { value?: unknown } | undefined;
  if (typeof row?.value === 'number' && row.value >= seq) return;
  await db.put('meta', { value: seq } as never, META_SYNC_LAST_SEQ);
}

/** Installs the router's callbacks for the page's life and answers page visibility. */
export function WireFrameRouter() {
  const auth = useAuth();
  const chat = useChat();
  const realtime = useRealtime();
  const live = useRef({ auth, chat, realtime });
  live.current = { auth, chat, realtime };

  useEffect(() => {
    const features = () => feature_deps();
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
        else window.setTimeout(() => live.current.auth.hideBoot(), delayMs);
      },
      // The surface comes from the stored source message, so it is one of the chat's own values.
      dispatchChat: (action) => live.current.chat.dispatchChat(action as ChatAction),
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
      getSyncCursor: read_sync_cursor,
      setSyncCursor: raise_sync_cursor,
      getMessageAiSurface: (id) => features().getMessageAiSurface?.(id),
      ensurePushRegistration: () => features().ensurePushRegistration?.(),
      wasReloadedByUpdate: () => after_update_load.get(),
      get frameHandlers() {
        return features().frameHandlers ?? {};
      },
    };
    return live.current.realtime.registerFrameDeps(deps);
  }, []);

  useEffect(() => {
    const onMessagesChanged = (event: Event) => {
      const peerId = (event as CustomEvent<{ peerId?: unknown }>).detail?.peerId;
      if (typeof peerId === 'string') feature_deps().onMessagesChanged?.(peerId);
    };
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
    window.addEventListener('quen:messages-changed', onMessagesChanged);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.removeEventListener('quen:messages-changed', onMessagesChanged);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, []);

  return null;
}

export { WireFrameRouter as wire_frame_router };
