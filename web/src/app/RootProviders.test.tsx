// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { createContext, useContext, type ReactNode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { useChat } from '../messaging';
import { useRealtime } from '../realtime';
import { useAuth, type AuthContextValue } from '../session/auth';
import { useResetOnLogout, useSessionResetRegistry, useTheme, type AppFeature } from '../shell';
import { expect_render_error } from '../shell/testing/expectRenderError';
import { FeatureRegistryProvider } from './featureRegistry';
import { RootProviders, UpdateProviders } from './RootProviders';
import { registry_of } from './testing/quietPorts';

function with_features(features: AppFeature[], children: ReactNode) {
  return <FeatureRegistryProvider registry={registry_of(features)}>{children}</FeatureRegistryProvider>;
}

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('provider hooks outside their providers', () => {
  it.each([
    ['useTheme', useTheme, 'useTheme outside ThemeProvider'],
    ['useSessionResetRegistry', useSessionResetRegistry, 'useSessionResetRegistry outside SessionResetProvider'],
    ['useAuth', useAuth, 'useAuth outside AuthProvider'],
    ['useRealtime', useRealtime, 'useRealtime outside RealtimeProvider'],
    ['useChat', useChat, 'useChat outside ChatProvider'],
  ])('%s throws its own text', (_name, hook, text) => {
    expect_render_error(hook, text);
  });
});

describe('the provider tree', () => {
  it('gives every core hook a value; nobody is signed in, so the channel stays down', () => {
    let channel: ReturnType<typeof useRealtime> | null = null;
    function Probe() {
      useTheme();
      useSessionResetRegistry();
      useAuth();
      useChat();
      channel = useRealtime();
      return null;
    }
    render(
      <RootProviders>
        <Probe />
      </RootProviders>,
    );
    expect({ connState: channel!.connState, authenticated: channel!.authenticated }).toEqual({
      connState: 'disconnected',
      authenticated: false,
    });
  });

  it('stands each feature provider at its place: it sees the providers outside it and none inside', () => {
    const seen: Record<string, { auth: boolean; realtime: boolean; chat: boolean }> = {};
    const Marker = createContext(false);
    const probe = (name: string) =>
      function Provider({ children }: { children: ReactNode }) {
        seen[name] = {
          auth: safe(useAuth),
          realtime: safe(useRealtime),
          chat: safe(useChat),
        };
        return <Marker.Provider value>{children}</Marker.Provider>;
      };
    const safe = (hook: () => unknown) => {
      try {
        hook();
        return true;
      } catch {
        return false;
      }
    };
    let insideCall = false;
    function Child() {
      insideCall = useContext(Marker);
      return null;
    }
    const quiet = console.error;
    console.error = () => {};
    try {
      render(
        with_features(
          [
            { name: 'contacts', providers: { contacts: probe('contacts') } },
            { name: 'vault', providers: { vault: probe('vault') } },
            { name: 'call', providers: { call: probe('call') } },
          ],
          <RootProviders>
            <Child />
          </RootProviders>,
        ),
      );
    } finally {
      console.error = quiet;
    }
    expect(seen).toEqual({
      contacts: { auth: true, realtime: true, chat: false },
      vault: { auth: true, realtime: true, chat: false },
      call: { auth: true, realtime: true, chat: true },
    });
    expect(insideCall).toBe(true);
  });

  it('puts the update providers outside the tree', () => {
    let outsideAuth = false;
    function DesktopUpdate({ children }: { children: ReactNode }) {
      try {
        useAuth();
      } catch {
        outsideAuth = true;
      }
      return <>{children}</>;
    }
    const quiet = console.error;
    console.error = () => {};
    try {
      render(with_features([{ name: 'updates', providers: { desktopUpdate: DesktopUpdate } }], <UpdateProviders>{null}</UpdateProviders>));
    } finally {
      console.error = quiet;
    }
    expect(outsideAuth).toBe(true);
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
