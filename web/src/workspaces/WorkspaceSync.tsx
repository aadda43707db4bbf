// The workspace feature's place inside the chat state: the pinned messages of the conversation on
// screen and the remembered topic of each workspace.
import { useEffect, type ReactNode } from 'react';
import { useChatSelector } from '../messaging';
import { remember_last_topic } from './lastTopic';
import { usePinnedMessagesSync } from './pins/usePinnedMessagesSync';

function useRememberLastTopic(): void {
  const selected = useChatSelector((state) => state.selectedConversation);
  useEffect(() => {
    if (selected?.kind === 'workspace-topic') remember_last_topic(selected.workspaceId, selected.topicId);
  }, [selected]);
}

export function WorkspaceSync({ children }: { children: ReactNode }) {
  usePinnedMessagesSync();
  useRememberLastTopic();
  return <>{children}</>;
}
