// Conversation state of the messaging core, with the two members the shell's layout reads.
import { useMemo, type ReactNode } from 'react';
import { ChatProvider as MessagingChatProvider, conversation_key_of, useChat, type ChatContextValue, type ChatCore } from '../../messaging';

declare module '../../messaging/ChatProvider' {
  interface ChatServices {
    /** The conversation on screen, as its key, or null. */
    selectedKey: string | null;
    /** The chat's error line; empty when there is none. */
    error: string;
  }
}

// Runs as a hook inside the messaging provider; memoised so the context value stays stable.
function useShellServices(core: ChatCore) {
  const { selectedConversation, lastError } = core.chatState;
  return useMemo(
    () => ({ selectedKey: conversation_key_of(selectedConversation), error: lastError ?? '' }),
    [selectedConversation, lastError],
  );
}

export function ChatProvider({ children }: { children: ReactNode }) {
  return <MessagingChatProvider useServices={useShellServices}>{children}</MessagingChatProvider>;
}

export { useChat, type ChatContextValue };
