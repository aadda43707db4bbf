// The conversation state for the screens. The state lives in a store; dispatch and the store sit
// in contexts that never change, so the provider itself never redraws its children. Components
// read what they need:
//   useChatSelector(select)  one slice; redraws only when that slice changes
//   useChatDispatch()        dispatch only; never redraws
//   useChat()                the whole `useChat` record; redraws on every change of the state
import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
  type Dispatch,
  type ReactNode,
} from 'react';
import { play_ui_sound, useResetOnLogout } from '../shell';
import { select_ai_reply_slot_created_at } from './aiStreams';
import { create_chat_store, type ChatStore } from './chatStore';
import { initial_chat_state, type ChatAction, type ChatState } from './chatTypes';
import { choose_capabilities, type ConversationCapabilities, type ConversationRef } from './conversation';

/** What never changes for the provider's life: the store and the calls around it. */
export interface ChatCoreApi {
  store: ChatStore;
  dispatchChat: Dispatch<ChatAction>;
  /** Always the current selection, for code that resumes after an await. */
  selectedConversationRef: { readonly current: ConversationRef | null };
  getAiReplySlotCreatedAt: (replyMessageId: string) => number | null;
}

/** What `useChat` gives: the stable calls plus the current state and what follows from it. */
export interface ChatCore extends Omit<ChatCoreApi, 'store'> {
  chatState: ChatState;
  conversationCapabilities: ConversationCapabilities;
  conversationLoading: boolean;
}

/**
 * Members that the sending, history, sync and studio modules add to `useChat`. Each module
 * declares its members by augmenting this interface and supplies them through `useServices`.
 */
// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface ChatServices {}

export type ChatContextValue = ChatCore & Partial<ChatServices>;

type Shared = ChatCoreApi & { services: Partial<ChatServices> };

const ChatContext = createContext<Shared | null>(null);
const ChatDispatchContext = createContext<Dispatch<ChatAction> | null>(null);

type Props = {
  children: ReactNode;
  /**
   * A hook run inside the provider; its result joins `useChat`. It gets the stable calls, not the
   * state, so that the provider does not redraw on every change: read the state with
   * `store.getState()` when a call runs, and return a memoised object.
   */
  useServices?: (api: ChatCoreApi) => Partial<ChatServices>;
  /** Starting state, for previews and tests. */
  initialState?: ChatState;
};

const no_services = (): Partial<ChatServices> => ({});

/** The error sound for a new notice on the error line; informational results stay silent. */
function useErrorSound(store: ChatStore) {
  useEffect(() => {
    let last = store.getState();
    return store.subscribe(() => {
      const previous = last;
      const next = store.getState();
      last = next;
      const newError = next.lastError && next.lastError !== previous.lastError && !next.lastErrorIsInfo;
      const newDecryptError = next.decryptError && next.decryptError !== previous.decryptError;
      if (newError || newDecryptError) play_ui_sound('error');
    });
  }, [store]);
}

function create_api(initialState: ChatState): ChatCoreApi {
  const store = create_chat_store(initialState);
  return {
    store,
    dispatchChat: store.dispatch,
    selectedConversationRef: {
      get current() {
        return store.getState().selectedConversation;
      },
    },
    getAiReplySlotCreatedAt: (replyMessageId) => select_ai_reply_slot_created_at(store.getState(), replyMessageId),
  };
}

export function ChatProvider({ children, useServices = no_services, initialState = initial_chat_state }: Props) {
  const [api] = useState(() => create_api(initialState));
  useResetOnLogout(() => api.dispatchChat({ type: 'reset' }));
  useErrorSound(api.store);
  const services = useServices(api);
  const shared = useMemo<Shared>(() => ({ ...api, services }), [api, services]);
  return (
    <ChatDispatchContext.Provider value={api.dispatchChat}>
      <ChatContext.Provider value={shared}>{children}</ChatContext.Provider>
    </ChatDispatchContext.Provider>
  );
}

function useShared(hook: string): Shared {
  const value = useContext(ChatContext);
  if (!value) throw new Error(`${hook} outside ChatProvider`);
  return value;
}

/**
 * One slice of the state; the component redraws only when it changes. The selector must return
 * a value of the state (a field, a record held in it), not a new object on every call.
 */
export function useChatSelector<T>(selector: (state: ChatState) => T): T {
  const { store } = useShared('useChatSelector');
  return useSyncExternalStore(store.subscribe, () => selector(store.getState()));
}

/** Dispatch alone: a component that only changes the state never redraws because of it. */
export function useChatDispatch(): Dispatch<ChatAction> {
  const dispatch = useContext(ChatDispatchContext);
  if (!dispatch) throw new Error('useChatDispatch outside ChatProvider');
  return dispatch;
}

/** The stable calls and the store, for wiring that reads the state when it runs. */
export function useChatApi(): ChatCoreApi {
  return useShared('useChatApi');
}

/** Everything at once; redraws on every change of the state, so screens prefer the selectors. */
export function useChat(): ChatContextValue {
  const { store, services, dispatchChat, selectedConversationRef, getAiReplySlotCreatedAt } = useShared('useChat');
  const chatState = useSyncExternalStore(store.subscribe, store.getState);
  const conversationCapabilities = useMemo(() => choose_capabilities(chatState.selectedConversation), [chatState.selectedConversation]);
  return useMemo(
    () => ({
      ...services,
      chatState,
      dispatchChat,
      conversationCapabilities,
      conversationLoading: chatState.conversationLoading,
      selectedConversationRef,
      getAiReplySlotCreatedAt,
    }),
    [services, chatState, dispatchChat, conversationCapabilities, selectedConversationRef, getAiReplySlotCreatedAt],
  );
}
