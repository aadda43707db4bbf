// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { useChat as useMessagingChat } from '../../messaging';
import { useRealtime as useChannel } from '../../realtime';
import { useSessionResetRegistry } from '../SessionResetProvider';
import { useTheme } from '../theme/ThemeProvider';
import {
  RootProviders,
  useAndroidUpdate,
  useAuth,
  useCall,
  useChat,
  useContacts,
  useDesktopUpdate,
  usePins,
  usePreferences,
  useRealtime,
  useVault,
  useResetOnLogout,
  type AuthContextValue,
} from '.';

function expect_render_error(hook: () => unknown, text: string) {
  function Orphan() {
    hook();
    return null;
  }
  // React reports the render error through the console and the window; keep the run readable.
  const quiet = console.error;
  const swallow = (event: ErrorEvent) => event.preventDefault();
  console.error = () => {};
  window.addEventListener('error', swallow);
  try {
    expect(() => render(<Orphan />)).toThrow(text);
  } finally {
    console.error = quiet;
    window.removeEventListener('error', swallow);
  }
}

afterEach(() => localStorage.clear());

describe('provider hooks outside their providers', () => {
  it.each([
    ['useTheme', useTheme, 'useTheme outside ThemeProvider'],
    ['useSessionResetRegistry', useSessionResetRegistry, 'useSessionResetRegistry outside SessionResetProvider'],
    ['useAuth', useAuth, 'useAuth outside AuthProvider'],
    ['useContacts', useContacts, 'useContacts outside ContactsProvider'],
    ['useRealtime', useRealtime, 'useRealtime outside RealtimeProvider'],
    ['usePins', usePins, 'usePins must be used within PinsProvider'],
    ['usePreferences', usePreferences, 'usePreferences must be used within PreferencesProvider'],
    ['useVault', useVault, 'useVault outside VaultProvider'],
    ['useChat', useChat, 'useChat outside ChatProvider'],
    ['useCall', useCall, 'useCall outside CallProvider'],
    ['useDesktopUpdate', useDesktopUpdate, 'useDesktopUpdate outside DesktopUpdateProvider'],
    ['useAndroidUpdate', useAndroidUpdate, 'useAndroidUpdate outside AndroidUpdateProvider'],
  ])('%s throws its own text', (_name, hook, text) => {
    expect_render_error(hook, text);
  });
});

describe('the provider tree', () => {
  it('gives every hook a value under the root providers', () => {
    const seen: string[] = [];
    function Probe() {
      useTheme();
      useSessionResetRegistry();
      useAuth();
      useContacts();
      useRealtime();
      usePins();
      usePreferences();
      useVault();
      useChat();
      useCall();
      seen.push('all');
      return null;
    }
    render(
      <RootProviders>
        <Probe />
      </RootProviders>,
    );
    expect(seen.length).toBeGreaterThan(0);
  });

  it('logging out runs the resets registered inside the tree', async () => {
    let auth: AuthContextValue | null = null;
    const order: string[] = [];
    function Outer({ children }: { children: ReactNode }) {
      useResetOnLogout(() => void order.push('outer'));
      return <>{children}</>;
    }
    function Inner() {
      auth = useAuth();
      useResetOnLogout(() => void order.push('inner'));
      return null;
    }
    render(
      <RootProviders>
        <Outer>
          <Inner />
        </Outer>
      </RootProviders>,
    );
    await act(async () => {
      await auth!.logout();
    });
    // Effects register children first, so an outer provider's reset runs before an inner one's.
    expect(order).toEqual(['outer', 'inner']);
  });

  it('applies the stored theme and tactility to the root element', () => {
    localStorage.setItem('zev.theme', 'vessa');
    localStorage.setItem('quen.tactility', 'high');
    render(
      <RootProviders>
        <span />
      </RootProviders>,
    );
    expect(document.documentElement.dataset.theme).toBe('vessa');
    expect(document.documentElement.dataset.tactility).toBe('high');
  });
});

describe('the modules behind the tree', () => {
  it('shares the messaging chat state and the real-time channel with the shell', () => {
    let shellChat: ReturnType<typeof useChat> | null = null;
    let messagingChat: ReturnType<typeof useMessagingChat> | null = null;
    let channel: ReturnType<typeof useRealtime> | null = null;
    let sameChannel = false;
    function Probe() {
      shellChat = useChat();
      messagingChat = useMessagingChat();
      channel = useRealtime();
      sameChannel = channel === useChannel();
      return null;
    }
    render(
      <RootProviders>
        <Probe />
      </RootProviders>,
    );
    expect(sameChannel).toBe(true);
    // Nobody is signed in, so the channel stays down.
    expect({ connState: channel!.connState, authenticated: channel!.authenticated }).toEqual({
      connState: 'disconnected',
      authenticated: false,
    });
    expect(shellChat!.selectedKey).toBeNull();

    // A selection made through the messaging core reaches the shell's view of the chat.
    act(() => messagingChat!.dispatchChat({ type: 'set-selected-conversation', conversation: { kind: 'dm', peerId: 'peer-7' } }));
    expect(shellChat!.selectedKey).toBe('peer-7');
    act(() => messagingChat!.dispatchChat({ type: 'set-error', error: 'сбой' }));
    expect(shellChat!.error).toBe('сбой');
  });
});
