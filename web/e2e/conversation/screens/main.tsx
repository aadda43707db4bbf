// The sidebar's chats section and the conversation view on one page, laid out as the signed-in
// shell lays them out, over a chat state seeded with a long conversation. Older pages come from
// memory, 50 at a time, the way the history loader hands them to the chat state.
import '../../../src/shell/styles/fonts.css';
import '../../../src/shell/styles/tokens.css';
import '../../../src/shell/styles/app.css';
import '../../../src/app/layout/MainShell.css';
import { StrictMode, useMemo, useReducer, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import {
  AttachmentTransferProvider,
  ChatsSection,
  ConversationSourcesProvider,
  ConversationView,
  type ConversationSources,
  type PinEntity,
} from '../../../src/conversation';
import { ChatProvider, NEWS_CHANNEL_USER_ID, initial_chat_state, put_messages, setActiveUserId, type ChatCoreApi, type ChatServices, type ChatState } from '../../../src/messaging';
import { set_session_token } from '../../../src/session';
import { FeaturePortsProvider, SessionResetProvider, initial_shell_view, shell_view_reducer, type ShellSlotProps } from '../../../src/shell';
import { apply_theme } from '../../../src/shell';
import { quiet_ports } from '../../../src/app/testing/quietPorts';
import { fixture_sources } from '../../../src/conversation/testing/fixtureSources';
import { fake_transfer } from '../fixture/fakeTransfer';
import { long_conversation, ME, PEER } from './conversation';

const params = new URLSearchParams(location.search);
apply_theme(params.get('theme') === 'vessa' ? 'vessa' : 'basalt');
set_session_token('fixture-token');
const TOTAL = Number(params.get('count') ?? 10_000);
const PAGE = 50;
const isNarrow = window.innerWidth <= 923;

type FixtureWindow = { zevFixture: { ready: boolean; olderCalls: number; loaded: number } };
const fixture: FixtureWindow['zevFixture'] = { ready: false, olderCalls: 0, loaded: 0 };
(window as unknown as FixtureWindow).zevFixture = fixture;

const all = long_conversation(TOTAL);
const initialState: ChatState = {
  ...initial_chat_state,
  selectedConversation: params.get('pane') === 'sidebar' ? null : { kind: 'dm', peerId: PEER },
  messages: all.slice(-PAGE),
  chatHasMoreOlder: TOTAL > PAGE,
  // A pin the service reports for a message far outside the loaded page.
  pinnedMessages: params.get('pinned') ? [{ message_id: params.get('pinned')!, body_preview: 'enc:v1:sealed' }] : [],
};
fixture.loaded = Math.min(PAGE, TOTAL);

function useFixtureServices(api: ChatCoreApi): Partial<ChatServices> {
  const [loadingOlder, setLoadingOlder] = useState(false);
  const busy = useRef(false);
  return useMemo<Partial<ChatServices>>(
    () => ({
      loadingOlder,
      loadOlderChatMessages: async () => {
        if (busy.current) return;
        busy.current = true;
        fixture.olderCalls += 1;
        setLoadingOlder(true);
        // An answer from storage takes a moment (from the service, `olderDelay` ms); the list must
        // hold still meanwhile too.
        await new Promise((done) => setTimeout(done, Number(params.get('olderDelay') ?? 30)));
        const loaded = api.store.getState().messages.length;
        const end = TOTAL - loaded;
        const start = Math.max(0, end - PAGE);
        api.dispatchChat({ type: 'prepend-messages', messages: all.slice(start, end), hasMoreOlder: start > 0 });
        fixture.loaded = loaded + (end - start);
        busy.current = false;
        setLoadingOlder(false);
      },
      sendChat: async () => {
        const text = api.store.getState().chatInput.trim();
        if (!text) return;
        api.dispatchChat({ type: 'set-chat-input', value: '' });
        api.dispatchChat({
          type: 'upsert-message',
          message: { id: `sent-${Date.now()}`, peerId: PEER, from_id: ME, to_id: PEER, created_at: Date.now(), plaintext: JSON.stringify({ v: 1, content_type: 'text', body: text, reply_to: null, attachments: [] }), pending: true },
        });
      },
    }),
    [api, loadingOlder],
  );
}

function useFixtureSources(): ConversationSources {
  const [pins, setPins] = useState<Record<string, number>>({ 'peer-bob': 1 });
  return useMemo<ConversationSources>(
    () =>
      fixture_sources({
        session: { userId: ME, username: 'me', isOnline: false, sendPresence: () => undefined },
        contacts: {
          contacts: [
            { user_id: PEER, username: 'anna', created_at: '2026-01-01T00:00:00Z' },
            { user_id: 'peer-bob', username: 'bob', created_at: '2026-02-01T00:00:00Z' },
            { user_id: 'peer-cat', username: 'catherine_long_name', created_at: '2026-03-01T00:00:00Z' },
            { user_id: 'peer-hostile', username: '<img src=x onerror="window.__pwned=1">', created_at: 'вчера' },
            { user_id: NEWS_CHANNEL_USER_ID, username: 'tavrick_service', created_at: '2025-12-01T00:00:00Z' },
          ],
          incomingRequests: [{ from_id: 'peer-dan', username: 'dan' }],
          presence: { [PEER]: 'online', 'peer-cat': 'typing' },
          unreadCounts: { 'peer-cat': 3, 'peer-bob': 120 },
          sendContactRequest: () => undefined,
          acceptContactRequest: () => undefined,
          removeContact: () => Promise.reject(new Error('not on this page')),
        },
        pins: {
          isPinned: (_entity: PinEntity, id: string) => id in pins,
          getPinnedAt: (_entity: PinEntity, id: string) => pins[id] ?? null,
          togglePin: (_entity: PinEntity, id: string) =>
            setPins((current) => {
              const next = { ...current };
              if (id in next) delete next[id];
              else next[id] = Date.now();
              return next;
            }),
        },
      }),
    [pins],
  );
}

function Screens() {
  const [view, navigate] = useReducer(shell_view_reducer, undefined, initial_shell_view);
  const sources = useFixtureSources();
  const widths = { sidebarWidth: 320, topicRailWidth: 320, setSidebarWidth: () => undefined, setTopicRailWidth: () => undefined, widenTopicRailForSearch: () => undefined };
  const slot: ShellSlotProps = { isNarrow, isSignedIn: true, isContentOpen: true, view, navigate, widths };
  const showsSidebar = !isNarrow || params.get('pane') === 'sidebar';
  const showsChat = !isNarrow || params.get('pane') !== 'sidebar';
  return (
    <ConversationSourcesProvider sources={sources}>
      <AttachmentTransferProvider transfer={fake_transfer}>
        <div className={isNarrow ? 'app-root app-root--narrow' : 'app-root'} style={{ height: '100vh' }}>
          <main className="shell shell--main">
            <div className={isNarrow ? 'layout layout--narrow' : 'layout'}>
              {showsSidebar ? (
                <aside className="sidebar" style={isNarrow ? undefined : { width: 320, flexBasis: 320, minWidth: 320 }}>
                  <div className="sidebar-inner sidebar-inner--scroll-root sidebar-inner--unified">
                    <ChatsSection {...slot} />
                  </div>
                </aside>
              ) : null}
              {showsChat ? (
                <section className="chat-pane">
                  <ConversationView {...slot} />
                </section>
              ) : null}
            </div>
          </main>
        </div>
      </AttachmentTransferProvider>
    </ConversationSourcesProvider>
  );
}

// The local search and the sidebar's previews read the stored history: a short chat is stored.
setActiveUserId(ME);
if (TOTAL <= 1_000) await put_messages(all);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <SessionResetProvider>
      {/* The conversation asks other features through ports; here no other feature is there. */}
      <FeaturePortsProvider value={quiet_ports()}>
        <ChatProvider initialState={initialState} useServices={useFixtureServices}>
          <Screens />
        </ChatProvider>
      </FeaturePortsProvider>
    </SessionResetProvider>
  </StrictMode>,
);
fixture.ready = true;
