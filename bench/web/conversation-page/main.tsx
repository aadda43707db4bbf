// Choosing a long cached conversation and scrolling back through it, in the app's own sidebar and
// conversation view (the shell's layout and style sheets, the chat state, the history loaders on
// the real message store), against the floor of a plain list over the same stored rows. The
// service is out of the picture: the loader's server steps are left out, as when offline.
import '../../../web/src/shell/styles/fonts.css';
import '../../../web/src/shell/styles/tokens.css';
import '../../../web/src/shell/styles/app.css';
import '../../../web/src/app/layout/MainShell.css';
import { StrictMode, useEffect, useMemo, useReducer, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { AttachmentTransferProvider, ChatsSection, ConversationSourcesProvider, ConversationView, type ConversationSources } from '../../../web/src/conversation';
import { ChatProvider, initial_chat_state, setActiveUserId, type ChatCoreApi, type ChatServices } from '../../../web/src/messaging';
import { load_conversation } from '../../../web/src/messaging/history/conversationLoader';
import { load_older_chat_messages } from '../../../web/src/messaging/history/olderMessages';
import type { MessagingEnv } from '../../../web/src/messaging/messagingEnv';
import { fake_messaging_env } from '../../../web/src/messaging/testing/fakeMessagingEnv';
import { set_session_token } from '../../../web/src/session';
import { SessionResetProvider, ThemeProvider, initial_shell_view, shell_view_reducer, type ShellSlotProps } from '../../../web/src/shell';
import { fixture_sources } from '../../../web/src/conversation/testing/fixtureSources';
import { fake_transfer } from '../../../web/e2e/conversation/fixture/fakeTransfer';
import { long_conversation, ME, message_id, PEER } from '../../../web/e2e/conversation/screens/conversation';
import { bare_put_batches, drop_user } from '../../messaging/page/bareIdb';
import { mount_bare_list } from './bareList';
import { painted, scroll_back, type ScrollRun } from './paint';
import { TACTILITY_STORAGE_KEY } from '../../../web/src/shell/theme/theme';

/** `app-no-grain` is the app with the background grain switched off ("Выкл"), as a user may set it. */
export type Variant = 'app' | 'app-no-grain' | 'bare';

const BATCH = 1000;
// About a fast swipe: 160 px a frame is 9,600 px a second at 60 frames a second.
const SCROLL_STEP = 160;

set_session_token('bench-token');
const root = document.getElementById('root')!;
let reactRoot: Root | null = null;

/** A messaging environment over the provider's own chat state, with no service to reach. */
function bench_env(api: ChatCoreApi): MessagingEnv {
  return {
    ...fake_messaging_env({}, ME),
    getState: () => api.store.getState(),
    dispatch: (action) => api.dispatchChat(action),
    selected: () => api.selectedConversationRef.current,
    hasToken: () => false,
    isOnline: () => false,
    sleep: (ms) => new Promise((done) => setTimeout(done, ms)),
  };
}

// What the app's runtime does on a selection and on a page request, minus the service.
function useBenchServices(api: ChatCoreApi): Partial<ChatServices> {
  const [loadingOlder, setLoadingOlder] = useState(false);
  const env = useMemo(() => bench_env(api), [api]);
  useEffect(() => {
    let selected = api.selectedConversationRef.current;
    let tried = new Set<string>();
    return api.store.subscribe(() => {
      const now = api.selectedConversationRef.current;
      if (now === selected) return;
      selected = now;
      tried = new Set();
      void load_conversation(env, now, { repairSync: async () => undefined, mergeServerHistory: async () => undefined }, tried);
    });
  }, [api, env]);
  return useMemo<Partial<ChatServices>>(() => {
    let running: Promise<void> | null = null;
    return {
      loadingOlder,
      loadOlderChatMessages: () => {
        if (!running) {
          setLoadingOlder(true);
          running = load_older_chat_messages(env, new Set()).finally(() => {
            running = null;
            setLoadingOlder(false);
          });
        }
        return running;
      },
    };
  }, [env, loadingOlder]);
}

const sources: ConversationSources = fixture_sources({
  session: { userId: ME, username: 'me', isOnline: false, sendPresence: () => undefined },
  contacts: {
    contacts: [
      { user_id: PEER, username: 'anna', created_at: '2026-01-01T00:00:00Z' },
      { user_id: 'peer-bob', username: 'bob', created_at: '2026-02-01T00:00:00Z' },
    ],
    incomingRequests: [],
    presence: {},
    unreadCounts: {},
    sendContactRequest: () => undefined,
    acceptContactRequest: () => undefined,
    removeContact: () => Promise.reject(new Error('not on this page')),
  },
});

function Screen() {
  const [view, navigate] = useReducer(shell_view_reducer, undefined, initial_shell_view);
  const widths = { sidebarWidth: 320, topicRailWidth: 320, setSidebarWidth: () => undefined, setTopicRailWidth: () => undefined, widenTopicRailForSearch: () => undefined };
  const slot: ShellSlotProps = { isNarrow: false, isSignedIn: true, isContentOpen: true, view, navigate, widths };
  return (
    <ConversationSourcesProvider sources={sources}>
      <AttachmentTransferProvider transfer={fake_transfer}>
        <div className="app-root" style={{ height: '100vh' }}>
          <main className="shell shell--main">
            <div className="layout">
              <aside className="sidebar" style={{ width: 320, flexBasis: 320, minWidth: 320 }}>
                <div className="sidebar-inner sidebar-inner--scroll-root sidebar-inner--unified">
                  <ChatsSection {...slot} />
                </div>
              </aside>
              <section className="chat-pane">
                <ConversationView {...slot} />
              </section>
            </div>
          </main>
        </div>
      </AttachmentTransferProvider>
    </ConversationSourcesProvider>
  );
}

const ROW = { app: '.message-list__row', 'app-no-grain': '.message-list__row', bare: '.bare-list__row' } as const;
const LIST = { app: '.message-list', 'app-no-grain': '.message-list', bare: '.bare-list' } as const;
let current: { variant: Variant; open(): void } | null = null;

const conversationBench = {
  /**
   * Stores `count` seen messages of one chat for `userId`, with the texts, files and pictures of
   * the screens fixture (bare writes: the fill is not measured). Returns the newest one's id.
   */
  async fill(userId: string, count: number): Promise<string> {
    const rows = long_conversation(count, 1_700_000_000_000 + count * 60_000).map((row) => ({ ...row, seenLocal: true }));
    await bare_put_batches(userId, rows, BATCH);
    return message_id(count - 1);
  },
  /** Draws the variant with no conversation chosen yet. */
  async mount(variant: Variant, userId: string): Promise<void> {
    setActiveUserId(userId);
    if (variant === 'bare') {
      const bare = mount_bare_list(root, userId, PEER);
      current = { variant, open: () => void bare.open() };
      return;
    }
    // The theme provider reads the level at mount; a new user has none stored and gets the default.
    if (variant === 'app-no-grain') localStorage.setItem(TACTILITY_STORAGE_KEY, 'off');
    else localStorage.removeItem(TACTILITY_STORAGE_KEY);
    reactRoot = createRoot(root);
    reactRoot.render(
      <StrictMode>
        {/* The app's own theme and grain, at the settings a new user starts with. */}
        <ThemeProvider>
          <SessionResetProvider>
            <ChatProvider initialState={initial_chat_state} useServices={useBenchServices}>
              <Screen />
            </ChatProvider>
          </SessionResetProvider>
        </ThemeProvider>
      </StrictMode>,
    );
    const row = await until(() => document.querySelector<HTMLElement>(`.contact-row[data-user-id="${PEER}"]`));
    current = { variant, open: () => row.click() };
  },
  /** Chooses the conversation; ms from the choice to the frame that paints its newest message. */
  open(newestId: string): Promise<number> {
    const { variant, open } = current!;
    const since = performance.now();
    open();
    return painted(`${ROW[variant]}[data-message-id="${newestId}"]`, since);
  },
  /** Scrolls back until the message `back` behind the newest of `count` shows; each frame's length in ms. */
  scrollBack(count: number, back: number): Promise<ScrollRun> {
    const { variant } = current!;
    const list = document.querySelector<HTMLElement>(LIST[variant])!;
    const target = message_id(count - 1 - back);
    const isDone = () => {
      const row = list.querySelector(`[data-message-id="${target}"]`);
      return row !== null && row.getBoundingClientRect().top >= list.getBoundingClientRect().top;
    };
    return scroll_back(list, SCROLL_STEP, isDone, () => list.querySelectorAll(ROW[variant]).length);
  },
  drop: drop_user,
};

function until<T>(find: () => T | null): Promise<T> {
  return new Promise((resolve) => {
    const check = () => {
      const found = find();
      if (found) resolve(found);
      else requestAnimationFrame(check);
    };
    check();
  });
}

declare global {
  interface Window {
    conversationBench: typeof conversationBench;
  }
}
window.conversationBench = conversationBench;
