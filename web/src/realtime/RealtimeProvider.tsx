import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type MutableRefObject,
  type ReactNode,
} from 'react';
import { allowed_update_url, get_session_token, invalidate_session, raise_client_version_blocked } from '../session';
import { client_version } from '../session/clientVersion';
import { api_origin, is_desktop_shell, is_native_shell, useSessionResetRegistry } from '../shell';
import { RealtimeChannel, type RealtimeSnapshot } from './channel';
import type { ConnectionQuality } from './connectionQuality';
import { browser_election_env, type ElectionEnv } from './election';
import type { FramePayload, RealtimeFrame } from './frames';
import type { BootItemKey, BootItemState } from '../shell';
import type { RelayAction, RelayConn, RelayState } from './relayModel';
import { initialRelayState } from './relayModel';
import { install_frame_router_deps, route_frame, HIDE_BOOT_AFTER_AUTH_MS } from './router';
import type { FrameRouterDeps, RealtimeIdentityKeys, RealtimeIdentityRow } from './routerDeps';
import type { RealtimeSocket, SocketEnv } from './socket';
import { realtime_socket_url } from './socket';
import { page_tab_channel, type TabChannelLike } from './tabChannel';

/** The version this web build speaks, in its wire form; the socket sends it as `cv`. */
export const CLIENT_VERSION = client_version;

export type RealtimeContextValue = {
  conn: RelayConn;
  /** `conn` under the name the shell's layout reads. */
  connState: RelayConn;
  /** `isWsLeader` under the name the shell's layout reads. */
  isOwner: boolean;
  authenticated: boolean;
  socketLoggedIn: boolean;
  rttMs: number | null;
  connectionQuality: ConnectionQuality;
  isWsLeader: boolean;
  isWsLeaderRef: MutableRefObject<boolean>;
  clientRef: MutableRefObject<RealtimeSocket | null>;
  authenticatedRef: MutableRefObject<boolean>;
  sendRealtimeCommand(frameType: string, payload: FramePayload, id?: string): boolean;
  dispatchRelay(action: RelayAction): void;
  routeIncomingFrame(frame: RealtimeFrame): Promise<void>;
  applyFollowerWsState(conn: RelayConn, authenticated: boolean): void;
};

/** The signed-in identity as the login answers with it, and the boot checklist it reports to. */
export type RealtimeLogin = {
  keys(): RealtimeIdentityKeys | null;
  identity(): RealtimeIdentityRow | null;
  signDetached(message: Uint8Array, secretKey: Uint8Array): Uint8Array | Promise<Uint8Array>;
  setMyAvatarUrls(avatar: unknown, avatarUrl: unknown): void;
  setBoot(item: BootItemKey, status: BootItemState, detail: string): void;
  hideBoot(): void;
};

const RealtimeContext = createContext<RealtimeContextValue | null>(null);

export type RealtimeProviderProps = {
  /** True while an identity record is loaded and a token is stored: the channel runs exactly then. */
  isSessionActive: boolean;
  login: RealtimeLogin;
  wasReloadedByUpdate?(): boolean;
  /** For tests and special pages; the page's own values otherwise. */
  environment?: { electionEnv?: ElectionEnv; channel?: TabChannelLike | null; socketEnv?: SocketEnv; address?: () => string };
  children: ReactNode;
};

const OFFLINE: RealtimeSnapshot = { isWsLeader: false, rttMs: null, connectionQuality: 'offline' };

export function RealtimeProvider(props: RealtimeProviderProps) {
  const { isSessionActive, children } = props;
  const propsRef = useRef(props);
  propsRef.current = props;
  const resets = useSessionResetRegistry();

  const [channel, setChannel] = useState<RealtimeChannel | null>(null);
  const [relay, setRelay] = useState<RelayState>(initialRelayState);
  const [snapshot, setSnapshot] = useState<RealtimeSnapshot>(OFFLINE);
  const isWsLeaderRef = useRef(false);
  const clientRef = useRef<RealtimeSocket | null>(null);
  const authenticatedRef = useRef(false);
  const channelRef = useRef<RealtimeChannel | null>(null);

  useEffect(() => {
    if (!isSessionActive) return undefined;
    const env = propsRef.current.environment ?? {};
    const created = new RealtimeChannel({
      address: env.address ?? (() => realtime_socket_url(api_origin(), CLIENT_VERSION)),
      electionEnv: env.electionEnv ?? browser_election_env(() => is_desktop_shell() || is_native_shell()),
      channel: env.channel === undefined ? page_tab_channel() : env.channel,
      socketEnv: env.socketEnv,
      coordinator: {
        now: () => Date.now(),
        setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
        clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
        setBoot: (item, status, detail) => propsRef.current.login.setBoot(item, status, detail),
        hideBoot: () => propsRef.current.login.hideBoot(),
      },
      routeFrame: route_frame,
      followerHideDelayMs: () => (propsRef.current.wasReloadedByUpdate?.() ? 0 : HIDE_BOOT_AFTER_AUTH_MS),
    });
    const sync = () => {
      const state = created.store.getState();
      const snap = created.getSnapshot();
      authenticatedRef.current = state.authenticated;
      isWsLeaderRef.current = snap.isWsLeader;
      clientRef.current = created.client;
      setRelay(state);
      setSnapshot(snap);
    };
    const unsubscribeStore = created.store.subscribe(sync);
    const unsubscribeSnapshot = created.subscribe(sync);
    channelRef.current = created;
    setChannel(created);
    created.start();
    sync();
    const unregister = resets.register(() => {
      created.stop();
      clientRef.current = null;
    });
    return () => {
      unregister();
      created.stop();
      unsubscribeStore();
      unsubscribeSnapshot();
      channelRef.current = null;
      clientRef.current = null;
      isWsLeaderRef.current = false;
      authenticatedRef.current = false;
      setChannel(null);
      setRelay(initialRelayState);
      setSnapshot(OFFLINE);
    };
  }, [isSessionActive, resets]);

  const sendRealtimeCommand = useCallback(
    (frameType: string, payload: FramePayload, id?: string) => channelRef.current?.sendRealtimeCommand(frameType, payload, id) ?? false,
    [],
  );
  const dispatchRelay = useCallback((action: RelayAction) => channelRef.current?.store.dispatch(action), []);
  const applyFollowerWsState = useCallback((conn: RelayConn, authenticated: boolean) => {
    channelRef.current?.coordinator.dispatch({
      kind: 'follower-ws-state',
      now: Date.now(),
      conn,
      authenticated,
      socketLoggedIn: authenticated && conn === 'open',
      hideDelayMs: propsRef.current.wasReloadedByUpdate?.() ? 0 : HIDE_BOOT_AFTER_AUTH_MS,
    });
  }, []);

  useRouterDeps(propsRef, { sendRealtimeCommand, dispatchRelay, isWsLeaderRef });

  const value = useMemo<RealtimeContextValue>(
    () => ({
      ...relay,
      ...snapshot,
      connState: relay.conn,
      isOwner: snapshot.isWsLeader,
      isWsLeaderRef,
      clientRef,
      authenticatedRef,
      sendRealtimeCommand,
      dispatchRelay,
      routeIncomingFrame: route_frame,
      applyFollowerWsState,
    }),
    // A new session gives a new value even when its state matches the last one.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [relay, snapshot, channel, sendRealtimeCommand, dispatchRelay, applyFollowerWsState],
  );

  return <RealtimeContext.Provider value={value}>{children}</RealtimeContext.Provider>;
}

/** Installs the router's callbacks for the provider's life. */
function useRouterDeps(
  propsRef: MutableRefObject<RealtimeProviderProps>,
  channel: Pick<RealtimeContextValue, 'sendRealtimeCommand' | 'dispatchRelay' | 'isWsLeaderRef'>,
): void {
  const channelRef = useRef(channel);
  channelRef.current = channel;
  useEffect(() => {
    const login = () => propsRef.current.login;
    // A delayed hide must not outlive the router: it would reach a sign-in state already gone. A
    // login still being answered holds these callbacks after they are uninstalled, hence `isLive`.
    const hideTimers = new Set<ReturnType<typeof setTimeout>>();
    let isLive = true;
    const deps: FrameRouterDeps = {
      getKeys: () => login().keys(),
      getIdentityRow: () => login().identity(),
      isWsLeader: () => channelRef.current.isWsLeaderRef.current,
      sendRealtimeCommand: (type, payload, id) => channelRef.current.sendRealtimeCommand(type, payload, id),
      setBoot: (item, status, detail) => login().setBoot(item, status, detail),
      hideBoot: (delayMs) => {
        if (!isLive) return;
        if (delayMs <= 0) {
          login().hideBoot();
          return;
        }
        const timer = setTimeout(() => {
          hideTimers.delete(timer);
          login().hideBoot();
        }, delayMs);
        hideTimers.add(timer);
      },
      dispatchRelay: (action) => channelRef.current.dispatchRelay(action),
      setMyAvatarUrls: (avatar, avatarUrl) => login().setMyAvatarUrls(avatar, avatarUrl),
      getToken: get_session_token,
      invalidateSession: invalidate_session,
      // The block shows an update address only when it lies on the service's own hosts.
      applyVersionBlock: (block) => raise_client_version_blocked({ ...block, updateUrl: allowed_update_url(block.updateUrl) }),
      signDetached: (message, secretKey) => login().signDetached(message, secretKey),
      wasReloadedByUpdate: () => propsRef.current.wasReloadedByUpdate?.() ?? false,
    };
    const uninstall = install_frame_router_deps(deps);
    return () => {
      isLive = false;
      hideTimers.forEach((timer) => clearTimeout(timer));
      hideTimers.clear();
      uninstall();
    };
  }, [propsRef]);
}

export function useRealtime(): RealtimeContextValue {
  const value = useContext(RealtimeContext);
  if (!value) throw new Error('useRealtime outside RealtimeProvider');
  return value;
}
