// Conversation state of the messaging core.
// Its contract is fixed here so the provider tree is whole; the owning module supplies the body.
import { useMemo, type ReactNode } from 'react';
import { strict_context } from './strictContext';
import { useResetOnLogout } from './useResetOnLogout';

export type ChatContextValue = {
  /** The conversation on screen, as its key, or null. */
  selectedKey: string | null;
  error: string;
};

const [ChatContext, useChatValue] = strict_context<ChatContextValue>('useChat outside ChatProvider');

export function ChatProvider({ children }: { children: ReactNode }) {
  useResetOnLogout(() => undefined);
  const value = useMemo<ChatContextValue>(() => ({ selectedKey: null, error: '' }), []);
  return <ChatContext.Provider value={value}>{children}</ChatContext.Provider>;
}

export const useChat = useChatValue;
