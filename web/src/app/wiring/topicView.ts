// What the conversation view shows of an open workspace topic, read from the workspace calls:
// the workspace's name and the user's role, the topic's name and visibility, and the members
// whose names and pictures the bubbles show.
import type { TopicViewInfo } from '../../conversation';
import { avatar_urls_for } from '../../session';
import { list_members, list_topics, list_workspaces } from '../../workspaces';

export async function load_topic_view(workspaceId: string, topicId: string, signal: AbortSignal): Promise<TopicViewInfo> {
  const [workspaces, page, members] = await Promise.all([
    list_workspaces(signal),
    list_topics(workspaceId, { limit: 1, ensure_topic_id: topicId }, signal),
    list_members(workspaceId, signal),
  ]);
  const workspace = workspaces.find((w) => w.id === workspaceId);
  const topic = page.topics.find((t) => t.id === topicId);
  if (!workspace || !topic) throw new Error('NOT_FOUND');
  return {
    workspaceName: workspace.name,
    topicName: topic.name,
    isPrivate: topic.topic_visibility === 'private',
    role: workspace.role ?? null,
    members: members.members.map((m) => ({ userId: m.user_id, username: m.username, role: m.role, avatar: avatar_urls_for(m, 'list') })),
  };
}
