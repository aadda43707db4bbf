// @vitest-environment jsdom
// The narrow layout's history, driven as users drive it: screens open through the shell's own
// reducer and the chat selection, Back is the browser's (jsdom's history, popstate included).
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { useCallback, useMemo, useReducer, useRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConversationRef } from '../../messaging';
import {
  initial_shell_view,
  is_navigation_state,
  shell_view_reducer,
  useMobileHistory,
  useNavigationBack,
  useOverlayHistoryEntry,
  type NavigationActions,
  type SidebarWorkspace,
} from '../../shell';
import { nav_target_of, view_step_for } from './navigationTargets';

const BOT = '00000000-0000-4000-8000-000000000002';
const A = '9c4d5e6f-7a8b-4c3d-be4f-5a6b7c8d9e0f';
const B = '1d4d5e6f-7a8b-4c3d-be4f-5a6b7c8d9e0f';
const TEAM: SidebarWorkspace = { id: 'w1', name: 'Команда', role: 'owner', avatar_url: null, avatar: null, unread_count: 0, mention_count: 0 };

let narrow = true;
let mediaListeners: (() => void)[] = [];
function set_narrow(value: boolean) {
  narrow = value;
  mediaListeners.forEach((listener) => listener());
}

beforeEach(() => {
  narrow = true;
  mediaListeners = [];
  window.matchMedia = (() => ({
    get matches() {
      return narrow;
    },
    addEventListener: (_type: string, listener: () => void) => mediaListeners.push(listener),
    removeEventListener: () => {},
  })) as unknown as typeof window.matchMedia;
  window.history.replaceState(null, '', '/');
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

type Driver = {
  openChat(peerId: string): void;
  openTopics(): void;
  openTopic(topicId: string): void;
  openSettings(): void;
  closeSettings(): void;
  leaveChat(): void;
  setOverlay(isOpen: boolean): void;
};

function Overlay({ onClose }: { onClose(): void }) {
  useOverlayHistoryEntry(onClose);
  return <div data-testid="overlay" />;
}

function Harness({ driver }: { driver: { current: Driver | null } }) {
  const [view, navigate] = useReducer(shell_view_reducer, undefined, initial_shell_view);
  const [selection, setSelection] = useState<ConversationRef | null>(null);
  const [isOverlayOpen, setOverlay] = useState(false);
  const back = useNavigationBack();
  const viewRef = useRef(view);
  viewRef.current = view;
  const actions = useMemo<NavigationActions>(() => {
    const run = (entry: Parameters<typeof view_step_for>[0]) => {
      const step = view_step_for(entry, viewRef.current, BOT);
      step.shell.forEach(navigate);
      setSelection(step.selection);
    };
    return { listRoot: () => run(null), openSettings: () => run({ kind: 'settings' }), openEntry: run };
  }, []);
  useMobileHistory({ isSignedIn: true, isNarrow: narrow, target: nav_target_of(view, selection), settingsOpen: view.settingsOpen, actions, aiBotUserId: BOT });
  const closeOverlay = useCallback(() => setOverlay(false), []);
  driver.current = {
    openChat: (peerId) => {
      navigate({ type: 'choose-direct-chat' });
      setSelection({ kind: 'dm', peerId });
    },
    openTopics: () => navigate({ type: 'choose-workspace', workspace: TEAM, isNarrow: true }),
    openTopic: (topicId) => {
      navigate({ type: 'leave-workspace-topics' });
      setSelection({ kind: 'workspace-topic', workspaceId: TEAM.id, topicId });
    },
    openSettings: () => navigate({ type: 'open-settings' }),
    closeSettings: () => back(() => navigate({ type: 'close-settings' })),
    leaveChat: () => back(() => setSelection(null)),
    setOverlay,
  };
  const shown = view.settingsOpen
    ? 'settings'
    : view.workspaceTopicsView
      ? `topics:${view.workspaceTopicsView.name}`
      : selection?.kind === 'dm'
        ? `chat:${selection.peerId}`
        : selection?.kind === 'workspace-topic'
          ? `topic:${selection.topicId}`
          : `list:${view.sidebarTab}`;
  return (
    <>
      <div data-testid="shown">{shown}</div>
      {isOverlayOpen ? <Overlay onClose={closeOverlay} /> : null}
    </>
  );
}

function mount() {
  const driver: { current: Driver | null } = { current: null };
  const view = render(<Harness driver={driver} />);
  const pushes = vi.spyOn(window.history, 'pushState');
  const shown = () => screen.getByTestId('shown').textContent;
  const step = (action: (driver: Driver) => void) => act(() => action(driver.current!));
  const goBack = async (expected: string) => {
    window.history.back();
    await waitFor(() => expect(shown()).toBe(expected));
  };
  return { view, shown, step, goBack, pushed: () => pushes.mock.calls.length };
}

describe('narrow history', () => {
  it('Back from a chat returns to the list and leaves no entry behind', async () => {
    const app = mount();
    app.step((d) => d.openChat(A));
    expect(window.history.state).toEqual({ quenNav: 'chat', peerId: A });
    await app.goBack('list:chats');
    expect(is_navigation_state(window.history.state)).toBe(false);
  });

  it('switching from chat A to chat B takes the entry: Back returns to the list, not to A', async () => {
    const app = mount();
    app.step((d) => d.openChat(A));
    app.step((d) => d.openChat(B));
    expect(app.pushed()).toBe(1);
    await app.goBack('list:chats');
  });

  it("a workspace's topics, then a topic: Back steps to the topics, then to the list on the workspaces tab", async () => {
    const app = mount();
    app.step((d) => d.openTopics());
    app.step((d) => d.openTopic('t1'));
    expect(app.pushed()).toBe(2);
    await app.goBack('topics:Команда');
    await app.goBack('list:workspaces');
  });

  it("settings push one entry, and the panel's close goes back in history", async () => {
    const app = mount();
    app.step((d) => d.openSettings());
    expect(window.history.state).toEqual({ quenNav: 'settings' });
    expect(app.pushed()).toBe(1);
    app.step((d) => d.closeSettings());
    await waitFor(() => expect(app.shown()).toBe('list:chats'));
    expect(window.history.state).toBeNull();
  });

  it('an overlay over a chat closes on Back before the chat does, and that pop swallows no later change', async () => {
    const app = mount();
    app.step((d) => d.openChat(A));
    app.step((d) => d.setOverlay(true));
    expect(window.history.state).toMatchObject({ quenNav: 'chat', peerId: A });
    expect(app.pushed()).toBe(2);
    window.history.back();
    await waitFor(() => expect(screen.queryByTestId('overlay')).toBeNull());
    expect(app.shown()).toBe(`chat:${A}`);
    // That pop moved no screen: the next real change must still be written.
    app.step((d) => d.openChat(B));
    expect(window.history.state).toEqual({ quenNav: 'chat', peerId: B });
    await app.goBack('list:chats');
  });

  it("an overlay closed by its own button takes its entry with it; the chat's back control still works", async () => {
    const app = mount();
    app.step((d) => d.openChat(A));
    app.step((d) => d.setOverlay(true));
    app.step((d) => d.setOverlay(false));
    await waitFor(() => expect(window.history.state).toEqual({ quenNav: 'chat', peerId: A }));
    expect(app.shown()).toBe(`chat:${A}`);
    app.step((d) => d.leaveChat());
    await waitFor(() => expect(app.shown()).toBe('list:chats'));
  });

  it('the wide layout writes nothing; narrowing the window writes the entry of what is on screen', async () => {
    narrow = false;
    const app = mount();
    app.step((d) => d.openChat(A));
    expect(app.pushed()).toBe(0);
    act(() => set_narrow(true));
    app.step(() => undefined);
    expect(window.history.state).toEqual({ quenNav: 'chat', peerId: A });
  });
});
