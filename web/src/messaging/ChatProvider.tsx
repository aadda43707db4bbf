import { createContext, useContext, useEffect, useMemo, useReducer, useRef, type Dispatch, type MutableRefObject, type ReactNode } from 'react';
import { play_ui_sound, useSessionResetRegistry } from '../shell';
import { chat_reducer, initial_chat_state, select_ai_reply_slot_created_at, type ChatAction, type ChatState } from './chatState';
import { choose_capabilities, type ConversationCapabilities, type ConversationRef } from './conversation';

/** What the conversation core itself provides. */
export interface ChatCore {
  chatState: ChatState;
  dispatchChat: Dispatch<ChatAction>;
  conversationCapabilities: ConversationCapabilities;
  conversationLoading: boolean;
  /** Always the current selection, for code that resumes after an await. */
  selectedConversationRef: MutableRefObject<ConversationRef | null>;
  getAiReplySlotCreatedAt: (replyMessageId: string) => number | null;
}

/**
 * Members that the sending, history, sync and studio modules add to `useChat`. Each module
 * declares its members by augmenting this interface and supplies them through `useServices`.
 */
// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface ChatServices {}

export type ChatContextValue = ChatCore & Partial<ChatServices>;

const ChatContext = createContext<ChatContextValue | null>(null);

type Props = {
  children: ReactNode;
  /** A hook run inside the provider on every render; its result joins the context value. */
  useServices?: (core: ChatCore) => Partial<ChatServices>;
  /** Starting state, for previews and tests. */
  initialState?: ChatState;
};

const no_services = (): Partial<ChatServices> => ({});

/** Sound for a new notice on the error line; informational results stay silent. */
function useErrorSound(state: ChatState) {
  const last = useRef({ lastError: state.lastError, decryptError: state.decryptError });
  useEffect(() => {
    const previous = last.current;
    last.current = { lastError: state.lastError, decryptError: state.decryptError };
    const newError = state.lastError && state.lastError !== previous.lastError && !state.lastErrorIsInfo;
    const newDecryptError = state.decryptError && state.decryptError !== previous.decryptError;
    if (newError || newDecryptError) play_ui_sound('error');
  }, [state.lastError, state.lastErrorIsInfo, state.decryptError]);
}

export function ChatProvider({ children, useServices = no_services, initialState = initial_chat_state }: Props) {
  const [chatState, dispatchChat] = useReducer(chat_reducer, initialState);
  const selectedConversationRef = useRef<ConversationRef | null>(chatState.selectedConversation);
  selectedConversationRef.current = chatState.selectedConversation;
  const stateRef = useRef(chatState);
  stateRef.current = chatState;

  const registry = useSessionResetRegistry();
  useEffect(() => registry.register(() => dispatchChat({ type: 'reset' })), [registry]);
  useErrorSound(chatState);

  const conversationCapabilities = useMemo(() => choose_capabilities(chatState.selectedConversation), [chatState.selectedConversation]);
  const getAiReplySlotCreatedAt = useMemo(
    () => (replyMessageId: string) => select_ai_reply_slot_created_at(stateRef.current, replyMessageId),
    [],
  );

  const core: ChatCore = useMemo(
    () => ({
      chatState,
      dispatchChat,
      conversationCapabilities,
      conversationLoading: chatState.conversationLoading,
      selectedConversationRef,
      getAiReplySlotCreatedAt,
    }),
    [chatState, conversationCapabilities, getAiReplySlotCreatedAt],
  );
  const services = useServices(core);
  const value = useMemo(() => ({ ...services, ...core }), [core, services]);
  return <ChatContext.Provider value={value}>{children}</ChatContext.Provider>;
}

export function useChat(): ChatContextValue {
  const value = useContext(ChatContext);
  if (!value) throw new Error('useChat outside ChatProvider');
  return value;
}
