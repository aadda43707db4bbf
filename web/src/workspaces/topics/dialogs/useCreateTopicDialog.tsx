// The create dialog as the topic list's owners (the rail and the narrow screen) offer it: it is
// open for one workspace only, so choosing another workspace closes it, and the created topic is
// put into the list and opened at once instead of waiting for the list to reload.
import { useCallback, useState, type ReactNode } from 'react';
import type { Topic } from '../../records';
import { refresh_topic_list } from '../../topicListScheduler';
import { CreateTopicDialog } from './CreateTopicDialog';

export function useCreateTopicDialog(
  workspaceId: string | null,
  addTopic: (topic: Topic) => void,
  openTopic: (topic: Topic) => void,
): { open: () => void; element: ReactNode } {
  const [openFor, setOpenFor] = useState<string | null>(null);
  const [shownWorkspaceId, setShownWorkspaceId] = useState(workspaceId);
  if (shownWorkspaceId !== workspaceId) {
    setShownWorkspaceId(workspaceId);
    setOpenFor(null);
  }
  const open = useCallback(() => setOpenFor(workspaceId), [workspaceId]);
  const close = useCallback(() => setOpenFor(null), []);
  const element =
    workspaceId && openFor === workspaceId ? (
      <CreateTopicDialog
        key={workspaceId}
        workspaceId={workspaceId}
        onClose={close}
        onCreated={(topic) => {
          setOpenFor(null);
          addTopic(topic);
          openTopic(topic);
          refresh_topic_list(workspaceId);
        }}
      />
    ) : null;
  return { open, element };
}
