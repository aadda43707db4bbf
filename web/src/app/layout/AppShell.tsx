// The one component inside the provider tree: the boot overlay while the client starts, then
// the version-blocked screen, the sign-in screen or the signed-in shell. It owns the shell's
// navigation and the pane widths; every screen in the panes comes from a feature's slot.
import { lazy, Suspense, useEffect, useMemo, useReducer, useRef, type ReactNode } from 'react';
import { HandoffConfirmation, auth_tab_from_query, useAuth } from '../../session/auth';
import {
  BootOverlay,
  VersionBlockedScreen,
  initial_shell_view,
  shell_view_reducer,
  useMobileLayout,
  usePaneWidths,
  type ConnState,
  type ShellSlotProps,
} from '../../shell';
import { RouteFallback } from './RouteFallback';
import type { SelectionScreen } from './selectionScreen';
import { useHasSlot } from './Slot';

// The signed-in layout is not part of the first screen: it loads once someone is signed in (the
// boot overlay covers the wait).
const MainShell = lazy(() => import('./signedInLayout').then((module) => ({ default: module.MainShell })));

export type ShellConnection = {
  conn: ConnState;
  authenticated: boolean;
};

type Props = {
  connection: ShellConnection;
  /** Whether a bearer token is stored right now. */
  hasSessionToken: () => boolean;
  /** The screen of the chat state's selected conversation, or null when nothing is selected. */
  selectionScreen: SelectionScreen | null;
  desktopHostName: string;
  onMeterComplete: () => void;
  /** The sign-in screen. */
  welcome: ReactNode;
  chatBanners?: ReactNode;
  notificationBanners?: ReactNode;
  /** The top bar; the shell decides when it shows and what its settings button does. */
  renderTopBar?: (props: { isNarrow: boolean; onOpenSettings(): void }) => ReactNode;
  /** Providers only the signed-in layout needs, put around it. */
  frameMain?: (main: ReactNode) => ReactNode;
  /** History, deep links and gestures; mounted signed in or not, so it can clean up after sign-out. */
  renderNavigation?: (props: Pick<ShellSlotProps, 'isNarrow' | 'isSignedIn' | 'view' | 'navigate'>) => ReactNode;
  location?: { current: () => URL; replace: (address: string) => void };
};

const liveLocation = {
  current: () => new URL(window.location.href),
  replace: (address: string) => window.history.replaceState(window.history.state, '', address),
};

/**
 * "?auth=register" and friends pick the sign-in tab once, for a device that turned out to hold no
 * identity: the choice waits until the stored identity has been read.
 */
function useAuthTabFromQuery(location: NonNullable<Props['location']>) {
  const { sodiumReady, identityRow, setAuthTab } = useAuth();
  const isDecided = useRef(false);
  useEffect(() => {
    if (isDecided.current || !sodiumReady) return;
    isDecided.current = true;
    if (identityRow) return;
    const picked = auth_tab_from_query(location.current());
    if (!picked) return;
    setAuthTab(picked.tab);
    location.replace(picked.address);
  }, [identityRow, location, setAuthTab, sodiumReady]);
}

export function AppShell({
  connection,
  hasSessionToken,
  selectionScreen,
  desktopHostName,
  onMeterComplete,
  welcome,
  chatBanners,
  notificationBanners,
  renderTopBar,
  renderNavigation,
  frameMain = (main) => main,
  location = liveLocation,
}: Props) {
  const auth = useAuth();
  const isNarrow = useMobileLayout();
  const widths = usePaneWidths();
  const [storedView, navigate] = useReducer(shell_view_reducer, undefined, initial_shell_view);
  // Until a feature fills the settings pane, opening it would show an empty pane, and on a narrow
  // window one with no way back: settings stay closed then.
  const hasSettingsPane = useHasSlot('settings');
  const view = useMemo(() => (storedView.settingsOpen && !hasSettingsPane ? { ...storedView, settingsOpen: false } : storedView), [storedView, hasSettingsPane]);
  const isSignedIn = auth.identityRow !== null && hasSessionToken();
  const isContentOpen = selectionScreen !== null || view.contentScreen !== null || view.selectedStudioId !== null;

  // Registration just succeeded: the settings panel opens so the new user can set things up.
  const lastTick = useRef(auth.registerSuccessTick);
  useEffect(() => {
    if (auth.registerSuccessTick > lastTick.current) navigate({ type: 'open-settings' });
    lastTick.current = auth.registerSuccessTick;
  }, [auth.registerSuccessTick]);

  useEffect(() => {
    if (!auth.identityRow) navigate({ type: 'close-settings' });
  }, [auth.identityRow]);

  const wasSignedIn = useRef(isSignedIn);
  useEffect(() => {
    if (wasSignedIn.current && !isSignedIn) navigate({ type: 'signed-out' });
    wasSignedIn.current = isSignedIn;
  }, [isSignedIn]);

  useAuthTabFromQuery(location);

  const overlayReady = auth.sodiumReady && (connection.authenticated || (!auth.identityRow && !auth.keys) || Boolean(auth.bootError));
  const showOverlay = auth.bootVisible && (!auth.sodiumReady || auth.identityRow !== null || Boolean(auth.bootError));

  let main: ReactNode;
  if (auth.clientVersionBlocked) {
    const { minVersion, updateUrl } = auth.clientVersionBlocked;
    main = <VersionBlockedScreen minVersion={minVersion} updateUrl={updateUrl} onOpenUpdate={auth.openExternalUrl} />;
  } else if (!auth.identityRow || !hasSessionToken()) {
    main = <main className="shell shell--boot">{welcome}</main>;
  } else {
    const slot: ShellSlotProps = { isNarrow, isSignedIn, isContentOpen, view, navigate, widths };
    const layout = (
      <MainShell
        slot={slot}
        selectionScreen={selectionScreen}
        // The channel's `authenticated` stays set through a dropped connection (it falls only with
        // the session or the socket's ownership), so before the first login a drop is not news.
        connection={{ conn: connection.conn, isOverlayEligible: isSignedIn && !auth.bootVisible && connection.authenticated }}
        chatBanners={chatBanners}
        notificationBanners={notificationBanners}
        topBar={renderTopBar?.({ isNarrow, onOpenSettings: () => navigate({ type: 'open-settings' }) })}
      />
    );
    main = <Suspense fallback={<RouteFallback />}>{frameMain(layout)}</Suspense>;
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
      {renderNavigation?.({ isNarrow, isSignedIn, view, navigate })}
      <HandoffConfirmation />
    </div>
  );
}

export { AppShell as app_shell };
