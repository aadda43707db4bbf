// @vitest-environment jsdom
import { cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { create_fake_host, type FakeHost } from '../../host';
import { useDeepLinks, type DeepLinkActions } from '../../shell';
import type { Topic, TopicPage, Workspace } from '../../workspaces';
import { apply_workspace_link, TOPIC_MISSING_WARNING, WORKSPACE_MISSING_WARNING } from './workspaceLinks';

const BOT = '00000000-0000-4000-8000-000000000002';
const W = '6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f';
const T = '7a2b3c4d-5e6f-4a1b-9c2d-3e4f5a6b7c8d';
const C = '8b3c4d5e-6f7a-4b2c-ad3e-4f5a6b7c8d9e';
const PEER = '9c4d5e6f-7a8b-4c3d-be4f-5a6b7c8d9e0f';

let host: FakeHost | null = null;
let actions: { openDirectChat: ReturnType<typeof vi.fn>; applyWorkspaceLink: ReturnType<typeof vi.fn> };

function Links({ isSignedIn }: { isSignedIn: boolean }) {
  useDeepLinks({ isSignedIn, aiBotUserId: BOT, actions: actions as unknown as DeepLinkActions });
  return (
    <>
      <a href="https://example.org/news" target="_blank" rel="noopener noreferrer">outside</a>
      <a href={`/?openDmPeer=${PEER}`}>in-app</a>
      <a href={`/?openCard=${W}/${T}/${C}`}>card</a>
      <a href="/terms">relative</a>
      <a href="javascript:void(0)">script</a>
    </>
  );
}

/** Clicks a link; true when a listener of the page took the click (cancelled its default). */
const click = (text: string, init: MouseEventInit = {}) => {
  const link = [...document.querySelectorAll('a')].find((anchor) => anchor.textContent === text)!;
  let isTaken = false;
  // Last in line: records the page's verdict, then stops jsdom's own navigation attempt.
  const last = (event: Event) => {
    isTaken = event.defaultPrevented;
    event.preventDefault();
  };
  window.addEventListener('click', last);
  link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init }));
  window.removeEventListener('click', last);
  return isTaken;
};

beforeEach(() => {
  actions = { openDirectChat: vi.fn(), applyWorkspaceLink: vi.fn(async () => undefined) };
  window.history.replaceState(null, '', '/');
});

afterEach(() => {
  cleanup();
  host?.uninstall();
  host = null;
});

describe('the link in the address at sign-in', () => {
  it.each<[string, string, string | null, string]>([
    ['a peer: opened once, both parameters gone, the rest kept', `/?x=1&openDmPeer=${PEER}&openAiChat=1#f`, PEER, '/?x=1#f'],
    ['the assistant for any value', '/?openAiChat=yes', BOT, '/'],
    ['a peer that is no UUID version 4 does nothing', '/?openDmPeer=<script>alert(1)</script>', null, '/?openDmPeer=<script>alert(1)</script>'],
  ])('%s', (_name, address, opened, left) => {
    window.history.replaceState(null, '', address);
    const view = render(<Links isSignedIn={false} />);
    expect(actions.openDirectChat).not.toHaveBeenCalled();
    view.rerender(<Links isSignedIn />);
    view.rerender(<Links isSignedIn />);
    if (opened) expect(actions.openDirectChat.mock.calls).toEqual([[opened]]);
    else expect(actions.openDirectChat).not.toHaveBeenCalled();
    expect(decodeURIComponent(window.location.pathname + window.location.search + window.location.hash)).toBe(left);
  });

  it('a card link goes to the workspace, which removes only its own parameter once the topic is found', async () => {
    window.history.replaceState(null, '', `/?keep=1&openCard=${W}/${T}/${C}`);
    actions.applyWorkspaceLink.mockImplementation(async (_link: unknown, _signal: AbortSignal, remove: () => void) => remove());
    render(<Links isSignedIn />);
    expect(actions.applyWorkspaceLink.mock.calls[0][0]).toEqual({ kind: 'card', workspaceId: W, topicId: T, entityId: C });
    await waitFor(() => expect(window.location.search).toBe('?keep=1'));
  });
});

describe('link clicks', () => {
  it('an in-app link opens inside the client; a plain click only', () => {
    render(<Links isSignedIn />);
    expect(click('in-app', { ctrlKey: true })).toBe(false);
    expect(actions.openDirectChat).not.toHaveBeenCalled();
    expect(click('in-app')).toBe(true);
    expect(actions.openDirectChat.mock.calls).toEqual([[PEER]]);
    expect(click('card')).toBe(true);
    expect(actions.applyWorkspaceLink.mock.calls[0][0]).toMatchObject({ kind: 'card', entityId: C });
  });

  it('in the desktop host an outside link goes to the opener once; relative and script links are left alone', async () => {
    host = create_fake_host().on('plugin:opener|open_url', () => null).install();
    render(<Links isSignedIn={false} />);
    expect([click('outside'), click('relative'), click('script')]).toEqual([true, false, false]);
    await waitFor(() => expect(host!.calls).toEqual([{ command: 'plugin:opener|open_url', args: { url: 'https://example.org/news' } }]));
  });

  it('a click another listener already cancelled opens nothing', async () => {
    host = create_fake_host().on('plugin:opener|open_url', () => null).install();
    render(<Links isSignedIn={false} />);
    const cancelFirst = (event: Event) => event.preventDefault();
    window.addEventListener('click', cancelFirst, true);
    click('outside');
    window.removeEventListener('click', cancelFirst, true);
    await Promise.resolve();
    expect(host.calls).toEqual([]);
  });

  it('outside the desktop host an outside link is left to the browser', () => {
    render(<Links isSignedIn />);
    expect(click('outside')).toBe(false);
    expect(actions.openDirectChat).not.toHaveBeenCalled();
  });
});

describe('workspace links', () => {
  const workspace = { id: W, name: 'Команда', role: 'admin', avatar_url: null, avatar: null, unread_count: 2, mention_count: 0 } as unknown as Workspace;
  const page = (ids: string[]): TopicPage => ({ workspace_id: W, topics: ids.map((id) => ({ id }) as Topic) });
  const link = { kind: 'card' as const, workspaceId: W, topicId: T, entityId: C };

  it.each<[string, Workspace[], string[], string | null]>([
    ['opens a topic the user can see', [workspace], [T], null],
    ['warns for a workspace the user is not in', [], [T], WORKSPACE_MISSING_WARNING],
    ['warns for a topic the user cannot see', [workspace], ['other'], TOPIC_MISSING_WARNING],
  ])('%s', async (_name, workspaces, topicIds, warning) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const openTopic = vi.fn();
    const listTopics = vi.fn(async () => page(topicIds));
    await apply_workspace_link(link, new AbortController().signal, { openTopic }, { listWorkspaces: async () => workspaces, listTopics });
    if (warning) {
      expect(warn).toHaveBeenCalledWith(warning);
      expect(openTopic).not.toHaveBeenCalled();
    } else {
      expect(listTopics).toHaveBeenCalledWith(W, { limit: 50, ensure_topic_id: T }, expect.any(AbortSignal));
      expect(openTopic).toHaveBeenCalledWith(expect.objectContaining({ id: W, name: 'Команда', role: 'admin' }), expect.objectContaining({ id: T }));
    }
  });

  it('a link that is no longer wanted opens nothing', async () => {
    const controller = new AbortController();
    const openTopic = vi.fn();
    const listTopics = vi.fn(async () => {
      controller.abort();
      return page([T]);
    });
    await apply_workspace_link(link, controller.signal, { openTopic }, { listWorkspaces: async () => [workspace], listTopics });
    expect(openTopic).not.toHaveBeenCalled();
  });
});
