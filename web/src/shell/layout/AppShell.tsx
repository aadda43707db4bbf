import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, type Dispatch, type ReactNode, type PointerEvent as ReactPointerEvent } from 'react';
import { useAuth, type AuthContextValue } from '../../session/auth/AuthProvider';
import { auth_tab_from_query } from '../../session/auth/authLinks';
import { use_mobile_layout } from '../useMobileLayout';
import { BootOverlay } from './BootOverlay';
import { ConnectionOverlay, type ConnState } from './ConnectionOverlay';
import { use_pane_widths, type PaneWidths } from './paneWidths';
import { initial_shell_view, shell_view_reducer, type ShellView, type ShellViewAction } from './shellView';
import { VersionBlockedScreen } from './VersionBlockedScreen';
import './AppShell.css';

/** What every feature screen placed in the shell gets to see and change. */
export type ShellSlotContext = {
  isNarrow: boolean;
  isSignedIn: boolean;
  isContentOpen: boolean;
  view: ShellView;
  dispatch: Dispatch<ShellViewAction>;
  widths: PaneWidths;
  auth: AuthContextValue;
};

/**
 * The screens other parts of the client provide. Each is optional so the shell stands on its own;
 * a missing slot leaves its place empty.
 */
export type AppShellSlots = {
  welcome: () => ReactNode;
  topBar: (ctx: ShellSlotContext) => ReactNode;
  updateBanners: (ctx: ShellSlotContext) => ReactNode;
  /** The chat state's error and decryption banners. */
  chatBanners: (ctx: ShellSlotContext) => ReactNode;
  /** Web-push and desktop-notification banners. */
  notificationBanners: (ctx: ShellSlotContext) => ReactNode;
  /** The lists of the sidebar's scrolling column; `tab` is set on the narrow layout. */
  sidebarLists: (ctx: ShellSlotContext, tab: 'chats' | 'workspaces' | null) => ReactNode;
  bottomNav: (ctx: ShellSlotContext) => ReactNode;
  topicRail: (ctx: ShellSlotContext) => ReactNode;
  settings: (ctx: ShellSlotContext) => ReactNode;
  workspaceTopics: (ctx: ShellSlotContext) => ReactNode;
  content: (ctx: ShellSlotContext) => ReactNode;
  afterLayout: (ctx: ShellSlotContext) => ReactNode;
};

export type ShellConnection = {
  conn: ConnState;
  authenticated: boolean;
};

type Props = {
  slots?: Partial<AppShellSlots>;
  connection: ShellConnection;
  /** Whether a bearer token is stored right now. */
  hasSessionToken: () => boolean;
  /** Whether a conversation or studio is selected (the chat state's selection). */
  hasSelection: boolean;
  desktopHostName: string;
  onMeterComplete: () => void;
  location?: { current: () => URL; replace: (address: string) => void };
};

const liveLocation = {
  current: () => new URL(window.location.href),
  replace: (address: string) => window.history.replaceState(window.history.state, '', address),
};

function use_sidebar_resize(widths: PaneWidths) {
  const start = useRef<{ x: number; width: number } | null>(null);
  const onPointerDown = useCallback(
    (event: ReactPointerEvent<HTMLButtonElement>) => {
      start.current = { x: event.clientX, width: widths.sidebarWidth };
      event.currentTarget.setPointerCapture?.(event.pointerId);
    },
    [widths.sidebarWidth],
  );
  const onPointerMove = useCallback(
    (event: ReactPointerEvent<HTMLButtonElement>) => {
      if (!start.current) return;
      widths.setSidebarWidth(start.current.width + (event.clientX - start.current.x));
    },
    [widths],
  );
  const onPointerUp = useCallback(() => {
    start.current = null;
  }, []);
  return { onPointerDown, onPointerMove, onPointerUp, onPointerCancel: onPointerUp };
}

/** Remembers the sidebar column's scroll position and restores it when the column comes back. */
function use_remembered_scroll(isVisible: boolean) {
  const ref = useRef<HTMLDivElement>(null);
  const saved = useRef(0);
  useLayoutEffect(() => {
    if (isVisible && ref.current) ref.current.scrollTop = saved.current;
  }, [isVisible]);
  const onScroll = useCallback(() => {
    if (ref.current) saved.current = ref.current.scrollTop;
  }, []);
  return { ref, onScroll };
}

export function AppShell({ slots = {}, connection, hasSessionToken, hasSelection, desktopHostName, onMeterComplete, location = liveLocation }: Props) {
  const auth = useAuth();
  const isNarrow = use_mobile_layout();
  const widths = use_pane_widths();
  const [view, dispatch] = useReducer(shell_view_reducer, undefined, initial_shell_view);
  const isSignedIn = auth.identityRow !== null && hasSessionToken();
  const isContentOpen = hasSelection || view.selectedStudioId !== null;

  // Registration just succeeded: the settings panel opens so the new user can set things up.
  const lastTick = useRef(auth.registerSuccessTick);
  useEffect(() => {
    if (auth.registerSuccessTick > lastTick.current) dispatch({ type: 'open-settings' });
    lastTick.current = auth.registerSuccessTick;
  }, [auth.registerSuccessTick]);

  useEffect(() => {
    if (!auth.identityRow) dispatch({ type: 'close-settings' });
  }, [auth.identityRow]);

  const wasSignedIn = useRef(isSignedIn);
  useEffect(() => {
    if (wasSignedIn.current && !isSignedIn) dispatch({ type: 'signed-out' });
    wasSignedIn.current = isSignedIn;
  }, [isSignedIn]);

  // "?auth=register" and friends pick the sign-in tab once, at load, for a device without an identity.
  const { setAuthTab } = auth;
  const hadIdentityAtLoad = useRef(auth.identityRow !== null);
  useEffect(() => {
    if (hadIdentityAtLoad.current) return;
    const picked = auth_tab_from_query(location.current());
    if (!picked) return;
    setAuthTab(picked.tab);
    location.replace(picked.address);
  }, [location, setAuthTab]);

  // The socket login happens once per session; before it, a dropped connection is not news.
  const everAuthenticated = useRef(false);
  if (connection.authenticated) everAuthenticated.current = true;
  if (!isSignedIn) everAuthenticated.current = false;

  const overlayReady = auth.sodiumReady && (connection.authenticated || (!auth.identityRow && !auth.keys) || Boolean(auth.bootError));
  const showOverlay = auth.bootVisible && (!auth.sodiumReady || auth.identityRow !== null || Boolean(auth.bootError));

  const ctx: ShellSlotContext = { isNarrow, isSignedIn, isContentOpen, view, dispatch, widths, auth };
  const resize = use_sidebar_resize(widths);

  const showSidebar = !isNarrow || (!isContentOpen && !view.workspaceTopicsView && !view.settingsOpen);
  const showContent = !isNarrow || isContentOpen || view.workspaceTopicsView !== null || view.settingsOpen;
  const showTopBar = !isNarrow || (!isContentOpen && !view.workspaceTopicsView);
  const scroll = use_remembered_scroll(showSidebar);

  let main: ReactNode;
  if (auth.clientVersionBlocked) {
    main = <VersionBlockedScreen block={auth.clientVersionBlocked} onOpenUpdate={auth.openExternalUrl} />;
  } else if (!auth.identityRow || !hasSessionToken()) {
    main = <main className="shell shell--boot">{slots.welcome?.()}</main>;
  } else {
    let content: ReactNode;
    if (view.settingsOpen) content = slots.settings?.(ctx);
    else if (view.workspaceTopicsView) content = slots.workspaceTopics?.(ctx);
    else content = slots.content?.(ctx);

    main = (
      <main className="shell shell--main" data-layout={isNarrow ? 'narrow' : 'wide'}>
        {showTopBar ? slots.topBar?.(ctx) : null}
        {slots.updateBanners?.(ctx)}
        {slots.chatBanners?.(ctx)}
        {slots.notificationBanners?.(ctx)}
        <ConnectionOverlay conn={connection.conn} isEligible={isSignedIn && !auth.bootVisible && everAuthenticated.current} />
        <div className={isNarrow ? 'layout layout--narrow' : 'layout'}>
          {showSidebar ? (
            <aside
              className="sidebar"
              style={
                isNarrow
                  ? undefined
                  : {
                      width: widths.sidebarWidth,
                      flexBasis: widths.sidebarWidth,
                      minWidth: widths.sidebarWidth,
                      maxWidth: widths.sidebarWidth,
                    }
              }
            >
              {isNarrow ? (
                <div className="sidebar-mobile-tabs">
                  <div className="sidebar-inner sidebar-inner--scroll-root sidebar-inner--unified" ref={scroll.ref} onScroll={scroll.onScroll}>
                    {slots.sidebarLists?.(ctx, view.sidebarTab)}
                  </div>
                  {slots.bottomNav?.(ctx)}
                </div>
              ) : (
                <>
                  <button type="button" className="sidebar__resize-handle" aria-label="Изменить ширину боковой панели" {...resize} />
                  <div className="sidebar-inner sidebar-inner--scroll-root sidebar-inner--unified" ref={scroll.ref} onScroll={scroll.onScroll}>
                    {slots.sidebarLists?.(ctx, null)}
                  </div>
                </>
              )}
            </aside>
          ) : null}
          {!isNarrow && isSignedIn && view.sidebarWorkspace ? slots.topicRail?.(ctx) : null}
          {showContent ? <section className="chat-pane">{content}</section> : null}
        </div>
        {slots.afterLayout?.(ctx)}
      </main>
    );
  }

  return (
    <div className={isNarrow ? 'app-root app-root--narrow' : 'app-root'} data-screen="app" data-layout={isNarrow ? 'narrow' : 'wide'}>
      {showOverlay ? (
        <BootOverlay
          items={auth.bootItems}
          ready={overlayReady}
          error={auth.bootError}
          phase={auth.pwaBootUpdate}
          mode={auth.bootOverlayMode}
          deploying={auth.bootDismissBlockedSw}
          desktopHostName={desktopHostName}
          onForceEnter={auth.forceEnterFromBoot}
          onResetSession={() => void auth.logoutLocal()}
          onMeterComplete={onMeterComplete}
        />
      ) : null}
      {main}
    </div>
  );
}

export { AppShell as app_shell };
