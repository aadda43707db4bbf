// The messenger as the provider tree shows it: the layout wired to the session, the chat state's
// selection and the real-time channel, with the sign-in screen and the banners in their places.
import { lazy, useCallback } from 'react';
import { select_selected_conversation, useChatSelector } from '../../messaging';
import { useRealtime } from '../../realtime';
import { get_session_token } from '../../session';
import { WelcomeScreen } from '../../session/auth';
import { DESKTOP_HOST_NAME, boot_phase_store, is_desktop_shell } from '../../shell';
import { FeaturePlace } from '../featureRegistry';
import { NavigationWiring } from '../wiring/NavigationWiring';
import { AppShell } from './AppShell';
import { selection_screen } from './selectionScreen';

// Drawn only in the signed-in layout, so they load with it rather than with the first screen.
const AppTopBar = lazy(() => import('./signedInLayout').then((module) => ({ default: module.AppTopBar })));
const ChatBanners = lazy(() => import('./signedInLayout').then((module) => ({ default: module.ChatBanners })));
const DesktopNotifications = lazy(() => import('./signedInLayout').then((module) => ({ default: module.DesktopNotifications })));

const hasSessionToken = () => get_session_token() !== null;

export function MessengerShell() {
  const realtime = useRealtime();
  const selection = useChatSelector(select_selected_conversation);
  const completeMeter = useCallback(() => boot_phase_store.set({ phase: 'completed', detail: 'COMPLETED' }), []);
  return (
    <AppShell
      welcome={<WelcomeScreen isDesktop={is_desktop_shell()} />}
      chatBanners={<ChatBanners />}
      notificationBanners={<DesktopNotifications />}
      renderTopBar={(props) => <AppTopBar {...props} />}
      renderNavigation={(props) => <NavigationWiring {...props} />}
      frameMain={(main) => <FeaturePlace place="signedIn">{main}</FeaturePlace>}
      connection={{ conn: realtime.connState, authenticated: realtime.authenticated }}
      hasSessionToken={hasSessionToken}
      selectionScreen={selection_screen(selection)}
      desktopHostName={DESKTOP_HOST_NAME}
      onMeterComplete={completeMeter}
    />
  );
}
