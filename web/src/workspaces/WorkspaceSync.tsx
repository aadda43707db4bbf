// The workspace feature's place inside the chat state: the topic of each workspace that was open
// last, so that choosing the workspace again opens it.
import { useEffect, type ReactNode } from 'react';
import { useChatSelector } from '../messaging';
import { remember_last_topic } from './lastTopic';

export function WorkspaceSync({ children }: { children: ReactNode }) {
  const selected = useChatSelector((state) => state.selectedConversation);
  useEffect(() => {
    if (selected?.kind === 'workspace-topic') remember_last_topic(selected.workspaceId, selected.topicId);
  }, [selected]);
  return <>{children}</>;
}
