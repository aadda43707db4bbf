import { useCallback } from 'react';
import { session_port } from '../../session/auth/sessionPort';
import { WelcomeScreen } from '../../session/auth/WelcomeScreen';
import { boot_phase_store } from '../boot/bootState';
import { DESKTOP_HOST_NAME } from '../boot/bootFlow';
import { is_desktop_shell } from '../platform';
import { useChat, useRealtime } from '../providers';
import { AppShell, type AppShellSlots } from './AppShell';

/**
 * The messenger as the provider tree shows it: the shell with the sign-in screen in place and
 * the feature screens of later modules passed in as slots.
 */
export function MessengerShell({ slots }: { slots?: Partial<AppShellSlots> }) {
  const realtime = useRealtime();
  const chat = useChat();
  const completeMeter = useCallback(() => boot_phase_store.set({ phase: 'completed', detail: 'COMPLETED' }), []);
  const hasSessionToken = useCallback(() => session_port().get_session_token() !== null, []);
  return (
    <AppShell
      slots={{ welcome: () => <WelcomeScreen isDesktop={is_desktop_shell()} />, ...slots }}
      connection={{ conn: realtime.connState, authenticated: realtime.authenticated }}
      hasSessionToken={hasSessionToken}
      hasSelection={chat.selectedKey !== null}
      desktopHostName={DESKTOP_HOST_NAME}
      onMeterComplete={completeMeter}
    />
  );
}
