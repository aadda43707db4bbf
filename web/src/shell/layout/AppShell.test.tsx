// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AuthProvider } from '../../session/auth/AuthProvider';
import { ann, make_env } from '../../session/auth/fakeAuthEnvironment';
import { SessionResetProvider } from '../SessionResetProvider';
import { AppShell, type AppShellSlots, type ShellConnection } from './AppShell';
import { initial_shell_view, shell_view_reducer } from './shellView';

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

type Setup = Parameters<typeof make_env>[0] & {
  connection?: ShellConnection;
  hasSelection?: boolean;
  slots?: Partial<AppShellSlots>;
  address?: string;
};

function mount(setup: Setup = {}) {
  const t = make_env(setup);
  const slots: Partial<AppShellSlots> = {
    welcome: () => <div data-testid="welcome">welcome</div>,
    content: () => <div data-testid="content">content</div>,
    settings: () => <div data-testid="settings">settings</div>,
    sidebarLists: () => <div data-testid="lists">lists</div>,
    topBar: () => <div data-testid="topbar">top</div>,
    ...setup.slots,
  };
  const shell = (connection: ShellConnection, hasSelection: boolean) => (
    <SessionResetProvider>
      <AuthProvider environment={t.env}>
        <AppShell
          slots={slots}
          connection={connection}
          hasSessionToken={() => t.token() !== null}
          hasSelection={hasSelection}
          desktopHostName="Qt"
          onMeterComplete={() => {}}
          location={t.env.location}
        />
      </AuthProvider>
    </SessionResetProvider>
  );
  const view = render(shell(setup.connection ?? { conn: 'disconnected', authenticated: false }, setup.hasSelection ?? false));
  return { ...t, rerender: (connection: ShellConnection, hasSelection = false) => view.rerender(shell(connection, hasSelection)) };
}

afterEach(() => {
  cleanup();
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
    mount({ stored: ann, token: 'T' });
    await waitFor(() => expect(document.querySelector('main.shell--main')).not.toBeNull());
    expect(screen.getByTestId('boot-overlay')).toBeTruthy();
    expect(screen.getByTestId('topbar')).toBeTruthy();
    expect(screen.getByTestId('lists')).toBeTruthy();
    expect(screen.getByTestId('content')).toBeTruthy();
    const sidebar = document.querySelector<HTMLElement>('aside.sidebar')!;
    expect(sidebar.style.width).toBe('220px');
    expect(screen.getByRole('button', { name: 'Изменить ширину боковой панели' })).toBeTruthy();
  });

  it('shows only the version-blocked screen, even when signed in; without an update URL it has no button', async () => {
    set_width(1200);
    const t = mount({ stored: ann, token: 'T' });
    await waitFor(() => expect(document.querySelector('main.shell--main')).not.toBeNull());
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
    const t = mount({ stored: ann, token: 'T' });
    await waitFor(() => expect(document.querySelector('main.shell--main')).not.toBeNull());
    expect(document.querySelector('.layout.layout--narrow')).not.toBeNull();
    expect(screen.getByTestId('lists')).toBeTruthy();
    expect(screen.queryByTestId('content')).toBeNull();
    t.rerender({ conn: 'open', authenticated: true }, true);
    expect(screen.queryByTestId('lists')).toBeNull();
    expect(screen.queryByTestId('topbar')).toBeNull();
    expect(screen.getByTestId('content')).toBeTruthy();
  });

  it('shows the connection overlay only after the session has logged in once and the overlay is gone', async () => {
    set_width(1200);
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const t = mount({ stored: ann, token: 'T' });
    await waitFor(() => expect(document.querySelector('main.shell--main')).not.toBeNull());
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
    expect(t.address()).toBe('/?x=1#top');
  });
});

describe('shell view', () => {
  const workspace = { id: 'w1', name: 'Команда', role: 'owner', avatar_url: null, avatar: null, unread_count: 0, mention_count: 0 };

  it('choosing a workspace on the narrow layout opens its topics and closes settings', () => {
    let view = shell_view_reducer(initial_shell_view(), { type: 'open-settings' });
    view = shell_view_reducer(view, { type: 'choose-workspace', workspace, isNarrow: true });
    expect(view).toMatchObject({ settingsOpen: false, sidebarTab: 'workspaces', sidebarWorkspace: workspace, workspaceTopicsView: workspace });
  });

  it('choosing a direct chat closes settings, the topics screen, the sidebar workspace and the studio', () => {
    let view = shell_view_reducer(initial_shell_view(), { type: 'choose-workspace', workspace, isNarrow: true });
    view = shell_view_reducer(view, { type: 'choose-studio', studioId: 's1' });
    expect(view.selectedStudioId).toBe('s1');
    view = shell_view_reducer(view, { type: 'choose-direct-chat' });
    expect(view).toMatchObject({ settingsOpen: false, sidebarWorkspace: null, workspaceTopicsView: null, selectedStudioId: null });
  });

  it('appends a pinned topic at the end and removes an unpinned one', () => {
    let view = shell_view_reducer(initial_shell_view(), { type: 'set-pinned-topics', workspaceId: 'w1', topicIds: ['a', 'b'] });
    view = shell_view_reducer(view, { type: 'pinned-topics-changed', workspaceId: 'w1', topicId: 'a', pinned: true });
    expect(view.pinnedTopicIds.w1).toEqual(['b', 'a']);
    view = shell_view_reducer(view, { type: 'pinned-topics-changed', workspaceId: 'w1', topicId: 'b', pinned: false });
    expect(view.pinnedTopicIds.w1).toEqual(['a']);
  });

  it('drops deep-link targets of another topic when the open topic changes', () => {
    let view = shell_view_reducer(initial_shell_view(), { type: 'set-pending-card', target: { workspaceId: 'w', topicId: 't1', entityId: 'c' } });
    view = shell_view_reducer(view, { type: 'open-topic-changed', topicId: 't1' });
    expect(view.pendingOpenCard).not.toBeNull();
    view = shell_view_reducer(view, { type: 'open-topic-changed', topicId: 't2' });
    expect(view.pendingOpenCard).toBeNull();
  });

  it('signing out clears the sidebar workspace and the topics screen', () => {
    let view = shell_view_reducer(initial_shell_view(), { type: 'choose-workspace', workspace, isNarrow: true });
    view = shell_view_reducer(view, { type: 'signed-out' });
    expect(view).toMatchObject({ sidebarWorkspace: null, workspaceTopicsView: null });
  });
});
