// A workspace deep link: find the workspace and the topic the user can see, then open it.
import type { DeepLinkTarget, SidebarWorkspace } from '../../shell';
// The calls' own modules, not the workspaces index: the index also carries screens that load on demand.
import type { TopicType } from '../../workspaces/records';
import { list_topics } from '../../workspaces/topicApi';
import { list_workspaces } from '../../workspaces/workspaceApi';

export const WORKSPACE_MISSING_WARNING = 'Диплинк: пространство не найдено или нет доступа';
export const TOPIC_MISSING_WARNING = 'Диплинк: тема не найдена';

type Api = { listWorkspaces: typeof list_workspaces; listTopics: typeof list_topics };

export type WorkspaceLinkPort = {
  openTopic(workspace: SidebarWorkspace, topic: { id: string; topic_type: TopicType }): void;
};

/** Opens the linked topic; an unknown workspace or topic only warns, and leaves the view alone. */
export async function apply_workspace_link(
  link: DeepLinkTarget,
  signal: AbortSignal,
  port: WorkspaceLinkPort,
  api: Api = { listWorkspaces: list_workspaces, listTopics: list_topics },
): Promise<void> {
  const workspaces = await api.listWorkspaces(signal);
  if (signal.aborted) return;
  const workspace = workspaces.find((candidate) => candidate.id === link.workspaceId);
  if (!workspace) {
    console.warn(WORKSPACE_MISSING_WARNING);
    return;
  }
  const page = await api.listTopics(workspace.id, { limit: 50, ensure_topic_id: link.topicId }, signal);
  if (signal.aborted) return;
  const topic = page.topics.find((candidate) => candidate.id === link.topicId);
  if (!topic) {
    console.warn(TOPIC_MISSING_WARNING);
    return;
  }
  port.openTopic(
    {
      id: workspace.id,
      name: workspace.name,
      role: workspace.role,
      avatar_url: workspace.avatar_url,
      avatar: workspace.avatar,
      unread_count: workspace.unread_count,
      mention_count: workspace.mention_count,
    },
    topic,
  );
}
