// The topics of the workspace chosen in the sidebar, beside the conversation on a wide window.
// Choosing a chat topic opens it in the conversation view.
import { useCallback } from 'react';
import { useChatDispatch, useChatSelector } from '../../messaging';
import { useAuth } from '../../session/auth';
import type { ShellSlotProps } from '../../shell';
import type { Topic } from '../records';
import { can } from '../roles';
import { useTopicPages } from '../useTopicPages';
import { TopicList } from './TopicList';
import { useMemberNames } from './useMemberNames';

export function TopicRail({ view, widths }: ShellSlotProps) {
  const workspace = view.sidebarWorkspace;
  const workspaceId = workspace?.id ?? null;
  const userId = useAuth().identityRow?.userId ?? null;
  const selection = useChatSelector((state) => state.selectedConversation);
  const dispatch = useChatDispatch();
  const selectedTopicId = selection?.kind === 'workspace-topic' && selection.workspaceId === workspaceId ? selection.topicId : null;
  const pages = useTopicPages(workspaceId, selectedTopicId);
  const nameOf = useMemberNames(workspaceId);
  const open = useCallback(
    (topic: Topic) => {
      if (workspaceId) dispatch({ type: 'set-selected-conversation', conversation: { kind: 'workspace-topic', workspaceId, topicId: topic.id } });
    },
    [dispatch, workspaceId],
  );
  if (!workspace) return null;
  return (
    <nav className="topic-rail" style={{ width: widths.topicRailWidth }} aria-label="Темы">
      <div className="topic-rail__title" title={workspace.name} dir="auto">
        {workspace.name}
      </div>
      <TopicList
        workspaceId={workspace.id}
        pages={pages}
        variant="rail"
        selectedTopicId={selectedTopicId}
        canCreate={can(workspace.role, 'create-topic')}
        canPin={can(workspace.role, 'pin-topic')}
        ownUserId={userId}
        nameOf={nameOf}
        onOpen={open}
      />
    </nav>
  );
}
