// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { SelectionScreen } from './selectionScreen';
import { AuthProvider } from '../../session/auth';
import { ann, make_env } from '../../session/auth/fakeAuthEnvironment';
import { SessionResetProvider, type AppFeature, type ShellSlot, type ShellSlotProps } from '../../shell';
import { FeatureRegistryProvider } from '../featureRegistry';
import { registry_of } from '../testing/quietPorts';
import { AppShell, type ShellConnection } from './AppShell';

function set_width(width: number) {
  window.matchMedia = ((query: string) => ({
    matches: /max-width:\s*923px/.test(query) && width <= 923,
    media: query,
    addEventListener: () => {},
    removeEventListener: () => {},
    addListener: () => {},
    removeListener: () => {},
    onchange: null,
    dispatchEvent: () => false,
  })) as unknown as typeof window.matchMedia;
}

/** A test feature that fills the given slots with a marker each, and remembers their props. */
let lastProps: ShellSlotProps | null = null;
function marker_feature(slots: ShellSlot[]): AppFeature {
  return {
    name: 'markers',
    slots: Object.fromEntries(
      slots.map((slot) => [
        slot,
        (props: ShellSlotProps) => {
          lastProps = props;
          return <div data-testid={slot}>{slot}</div>;
        },
      ]),
    ),
  };
}

const ALL: ShellSlot[] = ['topBar', 'sidebarWorkspaces', 'sidebarChats', 'settings', 'workspaceTopics', 'studio', 'docs', 'board', 'conversation', 'topicRail'];

type Setup = Parameters<typeof make_env>[0] & {
  connection?: ShellConnection;
  selectionScreen?: SelectionScreen | null;
  slots?: ShellSlot[];
};

function mount(setup: Setup = {}) {
  const t = make_env(setup);
  const registry = registry_of([marker_feature(setup.slots ?? ALL)]);
  const shell = (connection: ShellConnection, selectionScreen: SelectionScreen | null) => (
    <FeatureRegistryProvider registry={registry}>
      <SessionResetProvider>
        <AuthProvider environment={t.env}>
          <AppShell
            welcome={<div data-testid="welcome">welcome</div>}
            chatBanners={<div data-testid="chat-banners" />}
            connection={connection}
            hasSessionToken={() => t.token() !== null}
            selectionScreen={selectionScreen}
            desktopHostName="Qt"
            onMeterComplete={() => {}}
            location={t.env.location}
          />
        </AuthProvider>
      </SessionResetProvider>
    </FeatureRegistryProvider>
  );
  const view = render(shell(setup.connection ?? { conn: 'disconnected', authenticated: false }, setup.selectionScreen ?? null));
  return {
    ...t,
    rerender: (connection: ShellConnection, selectionScreen: SelectionScreen | null = null) =>
      view.rerender(shell(connection, selectionScreen)),
  };
}

const signedIn = async (setup: Setup = {}) => {
  const t = mount({ stored: ann, token: 'T', ...setup });
  // The signed-in layout is a chunk of its own: the first draw waits for its module to load.
  await waitFor(() => expect(document.querySelector('main.shell--main')).not.toBeNull(), { timeout: 10_000 });
  return t;
};

// The signed-in layout is a chunk of its own; loading its modules once up front keeps that cost
// (large on a busy machine) out of each test's waits.
beforeAll(() => import('./signedInLayout'), 120_000);

afterEach(() => {
  cleanup();
  lastProps = null;
  vi.useRealTimers();
});

describe('app_shell', () => {
  it('shows the authentication screen without the overlay once libsodium is ready and no identity is stored', async () => {
    set_width(1200);
    mount();
    await screen.findByTestId('welcome');
    expect(screen.queryByTestId('boot-overlay')).toBeNull();
    expect(document.querySelector('main.shell.shell--boot')).not.toBeNull();
  });

  it('covers a stored session with the boot overlay and draws the main shell under it', async () => {
    set_width(1200);
    await signedIn();
    expect(screen.getByTestId('boot-overlay')).toBeTruthy();
    expect(screen.getByTestId('topBar')).toBeTruthy();
    expect(screen.getByTestId('sidebarWorkspaces')).toBeTruthy();
    expect(screen.getByTestId('sidebarChats')).toBeTruthy();
    expect(screen.getByTestId('conversation')).toBeTruthy();
    expect(screen.getByTestId('chat-banners')).toBeTruthy();
    const sidebar = document.querySelector<HTMLElement>('aside.sidebar')!;
    expect(sidebar.style.width).toBe('220px');
    expect(screen.getByRole('button', { name: 'Изменить ширину боковой панели' })).toBeTruthy();
  });

  it('shows only the version-blocked screen, even when signed in; without an update URL it has no button', async () => {
    set_width(1200);
    const t = await signedIn();
    act(() => t.blockVersion({ code: 'CLIENT_VERSION_TOO_LOW', minVersion: '9.0.0', updateUrl: null }));
    const card = await screen.findByTestId('version-blocked');
    expect(card.textContent).toContain('Минимальная версия: 9.0.0');
    expect(card.textContent).toContain('Эта версия клиента больше не поддерживается сервером.');
    expect(screen.queryByText('Открыть страницу обновления')).toBeNull();
    expect(document.querySelector('main.shell--main')).toBeNull();
    act(() => t.blockVersion({ code: 'CLIENT_VERSION_TOO_LOW', minVersion: '9.0.0', updateUrl: 'http://127.0.0.1:8787/loading/update' }));
    screen.getByText('Открыть страницу обновления').click();
    expect(t.env.openExternal).toHaveBeenCalledWith('http://127.0.0.1:8787/loading/update');
  });

  it('on the narrow layout hides the sidebar and the top bar while a chat is open', async () => {
    set_width(700);
    const t = await signedIn();
    expect(document.querySelector('.layout.layout--narrow')).not.toBeNull();
    expect(screen.getByTestId('sidebarChats')).toBeTruthy();
    // The narrow column shows the tab "chats": no workspaces list.
    expect(screen.queryByTestId('sidebarWorkspaces')).toBeNull();
    expect(screen.queryByTestId('conversation')).toBeNull();
    t.rerender({ conn: 'open', authenticated: true }, 'conversation');
    expect(screen.queryByTestId('sidebarChats')).toBeNull();
    expect(screen.queryByTestId('topBar')).toBeNull();
    expect(screen.getByTestId('conversation')).toBeTruthy();
  });

  it.each([
    ['a library', 'docs', 'docs'],
    ['a board', 'board', 'board'],
    ['a conversation', 'conversation', 'conversation'],
  ] as const)('gives the content pane to the screen of %s', async (_name, selected, slot) => {
    set_width(1200);
    await signedIn({ selectionScreen: selected });
    expect(screen.getByTestId(slot)).toBeTruthy();
  });

  it('keeps settings closed while no feature fills their pane, so a narrow window keeps its sidebar', async () => {
    set_width(700);
    await signedIn({ slots: ALL.filter((slot) => slot !== 'settings') });
    act(() => lastProps!.navigate({ type: 'open-settings' }));
    expect(lastProps!.view.settingsOpen).toBe(false);
    expect(screen.getByTestId('sidebarChats')).toBeTruthy();
  });

  it('lets settings, the topics screen and a claimed screen take the content pane, in that order', async () => {
    set_width(1200);
    await signedIn({ selectionScreen: 'conversation' });
    act(() => lastProps!.navigate({ type: 'show-content', screen: 'studio' }));
    expect(screen.getByTestId('studio')).toBeTruthy();
    expect(screen.queryByTestId('conversation')).toBeNull();
    act(() => lastProps!.navigate({ type: 'open-settings' }));
    expect(screen.getByTestId('settings')).toBeTruthy();
    expect(screen.queryByTestId('studio')).toBeNull();
    act(() => lastProps!.navigate({ type: 'choose-direct-chat' }));
    expect(screen.getByTestId('conversation')).toBeTruthy();
  });

  it('shows the topic rail on the wide layout once a workspace is chosen', async () => {
    set_width(1200);
    await signedIn();
    expect(screen.queryByTestId('topicRail')).toBeNull();
    const workspace = { id: 'w1', name: 'Команда', role: 'owner', avatar_url: null, avatar: null, unread_count: 0, mention_count: 0 };
    act(() => lastProps!.navigate({ type: 'choose-workspace', workspace, isNarrow: false }));
    expect(screen.getByTestId('topicRail')).toBeTruthy();
  });

  it('shows the connection overlay only after the session has logged in once and the overlay is gone', async () => {
    set_width(1200);
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const t = await signedIn();
    await act(async () => vi.advanceTimersByTime(5000));
    screen.getByText('попробовать войти').click();
    await waitFor(() => expect(screen.queryByTestId('boot-overlay')).toBeNull());
    t.rerender({ conn: 'closed', authenticated: false });
    await act(async () => vi.advanceTimersByTime(2000));
    expect(screen.queryByRole('status')).toBeNull();
    t.rerender({ conn: 'open', authenticated: true });
    t.rerender({ conn: 'closed', authenticated: true });
    await act(async () => vi.advanceTimersByTime(1500));
    expect(screen.queryByRole('status')).toBeNull();
    await act(async () => vi.advanceTimersByTime(300));
    expect(screen.getByRole('status').textContent).toContain('Связь потеряна');
  });

  it('picks the sign-in tab from "?auth=" and removes it from the address', async () => {
    set_width(1200);
    const t = mount({ address: '/?auth=Register&x=1#top' });
    await screen.findByTestId('welcome');
    await waitFor(() => expect(t.address()).toBe('/?x=1#top'));
  });

  it('leaves "?auth=" alone on a device that turns out to hold an identity', async () => {
    set_width(1200);
    const t = mount({ stored: ann, address: '/?auth=register' });
    await screen.findByTestId('welcome');
    await waitFor(() => expect(document.querySelector('main.shell--boot')).not.toBeNull());
    await act(async () => {});
    expect(t.address()).toBe('/?auth=register');
  });
});
