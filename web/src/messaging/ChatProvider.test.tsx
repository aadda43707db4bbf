// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const sounds = vi.hoisted(() => ({ played: [] as string[] }));
vi.mock('../shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../shell')>()),
  // audio output is outside the page under test
  play_ui_sound: (sound: string) => sounds.played.push(sound),
}));

import { SessionResetProvider, useSessionResetRegistry, type SessionResetRegistry } from '../shell';
import { create_chat_store } from './chatStore';
import { ChatProvider, useChat, useChatDispatch, useChatSelector, type ChatContextValue } from './ChatProvider';

afterEach(() => {
  sounds.played.length = 0;
});

function mount(useServices?: Parameters<typeof ChatProvider>[0]['useServices']) {
  const seen: { chat: ChatContextValue | null; registry: SessionResetRegistry | null } = { chat: null, registry: null };
  function Probe() {
    seen.chat = useChat();
    seen.registry = useSessionResetRegistry();
    return null;
  }
  render(
    <SessionResetProvider>
      <ChatProvider useServices={useServices}>
        <Probe />
      </ChatProvider>
    </SessionResetProvider>,
  );
  return seen;
}

describe('ChatProvider', () => {
  it('refuses useChat outside the provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    function Orphan() {
      useChat();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow('useChat outside ChatProvider');
  });

  it('keeps the selected ref current and picks capabilities for the selection', () => {
    const seen = mount();
    act(() => seen.chat!.dispatchChat({ type: 'set-selected-conversation', conversation: { kind: 'workspace-topic', workspaceId: 'w', topicId: 't' } }));
    expect(seen.chat!.selectedConversationRef.current).toEqual({ kind: 'workspace-topic', workspaceId: 'w', topicId: 't' });
    expect(seen.chat!.conversationCapabilities.supportsTopics).toBe(true);
    expect(seen.chat!.conversationLoading).toBe(true);
  });

  it('returns to the initial state when the session ends', async () => {
    const seen = mount();
    act(() => seen.chat!.dispatchChat({ type: 'set-chat-input', value: 'draft' }));
    expect(seen.chat!.chatState.chatInput).toBe('draft');
    await act(() => seen.registry!.trigger());
    expect(seen.chat!.chatState.chatInput).toBe('');
  });

  it('plays the error sound for each new error, but not for informational notices', () => {
    const seen = mount();
    act(() => seen.chat!.dispatchChat({ type: 'set-error', error: 'Команда выполнена', info: true }));
    expect(sounds.played).toEqual([]);
    act(() => seen.chat!.dispatchChat({ type: 'set-error', error: 'boom' }));
    act(() => seen.chat!.dispatchChat({ type: 'set-chat-input', value: 'x' }));
    expect(sounds.played).toEqual(['error']);
    act(() => seen.chat!.dispatchChat({ type: 'set-decrypt-error', error: 'cannot open' }));
    expect(sounds.played).toEqual(['error', 'error']);
  });

  it('adds the members supplied by service hooks and reads reply slots from the live state', () => {
    const seen = mount((api) => ({ describe: () => `loading=${api.store.getState().conversationLoading}` }) as never);
    expect((seen.chat as unknown as { describe(): string }).describe()).toBe('loading=false');
    act(() =>
      seen.chat!.dispatchChat({ type: 'ai-reply-stream-local-waiting', sourceMessageId: 's', replyMessageId: 'r', slotCreatedAt: 42 }),
    );
    expect(seen.chat!.getAiReplySlotCreatedAt('r')).toBe(42);
    expect(seen.chat!.getAiReplySlotCreatedAt('other')).toBeNull();
  });

  it.each([
    ['useChatSelector', () => useChatSelector((state) => state.chatInput), 'useChatSelector outside ChatProvider'],
    ['useChatDispatch', useChatDispatch, 'useChatDispatch outside ChatProvider'],
  ])('refuses %s outside the provider', (_name, hook, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    function Orphan() {
      hook();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow(text);
  });

  it('redraws a selector reader only when its slice changes', () => {
    let draws = 0;
    let dispatch: ReturnType<typeof useChatDispatch> | null = null;
    function ErrorLine() {
      draws += 1;
      dispatch = useChatDispatch();
      return <span>{useChatSelector((state) => state.lastError)}</span>;
    }
    render(
      <SessionResetProvider>
        <ChatProvider>
          <ErrorLine />
        </ChatProvider>
      </SessionResetProvider>,
    );
    const first = draws;
    act(() => dispatch!({ type: 'set-chat-input', value: 'typing' }));
    expect(draws).toBe(first);
    act(() => dispatch!({ type: 'set-error', error: 'сбой' }));
    expect(draws).toBe(first + 1);
  });
});

describe('chat store', () => {
  it('tells its listeners of each change, and of nothing when an action changes nothing', () => {
    const store = create_chat_store();
    let calls = 0;
    const stop = store.subscribe(() => (calls += 1));
    store.dispatch({ type: 'set-chat-input', value: 'a' });
    store.dispatch({ type: 'set-chat-input', value: 'a' });
    store.dispatch({ type: 'remove-message', messageId: 'none' });
    expect(calls).toBe(1);
    stop();
    store.dispatch({ type: 'set-chat-input', value: 'b' });
    expect(calls).toBe(1);
    expect(store.getState().chatInput).toBe('b');
  });
});
