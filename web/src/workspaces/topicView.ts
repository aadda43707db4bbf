// What the conversation view shows of an open workspace topic, read from the workspace calls:
// the workspace's name and the user's role, the topic's name and visibility, and the members
// whose names and pictures the bubbles show, the topic's shared pin and AI visibility, and what
// the user's role lets the topic's menu and its messages' menus offer.
import { avatar_urls_for } from '../session';
import type { FeaturePorts } from '../shell';
import { can, effective_role } from './roles';
import { list_topics } from './topicApi';
import { list_members, list_workspaces } from './workspaceApi';

type TopicViewInfo = Awaited<ReturnType<FeaturePorts['loadTopicView']>>;

export async function load_topic_view(workspaceId: string, topicId: string, signal: AbortSignal, ownUserId: string | null = null): Promise<TopicViewInfo> {
  const [workspaces, page, members] = await Promise.all([
    list_workspaces(signal),
    list_topics(workspaceId, { limit: 1, ensure_topic_id: topicId }, signal),
    list_members(workspaceId, signal),
  ]);
  const workspace = workspaces.find((w) => w.id === workspaceId);
  const topic = page.topics.find((t) => t.id === topicId);
  if (!workspace || !topic) throw new Error('NOT_FOUND');
  // The topic view decides by the user's own row of the member list, else by the workspace's.
  const role = effective_role({ members: members.members, userId: ownUserId, workspaceRole: workspace.role });
  return {
    workspaceName: workspace.name,
    topicName: topic.name,
    isPrivate: topic.topic_visibility === 'private',
    role: workspace.role ?? null,
    members: members.members.map((m) => ({ userId: m.user_id, username: m.username, role: m.role, avatar: avatar_urls_for(m, 'list') })),
    isPinned: (page.pinned_topic_ids ?? []).includes(topicId),
    aiAllowed: topic.ai_allowed,
    iconKey: topic.icon_key,
    colorVariant: topic.color_variant,
    permissions: {
      pin: can(role, 'pin-topic'),
      rename: can(role, 'rename-topic'),
      remove: can(role, 'delete-topic'),
      setAi: can(role, 'set-topic-ai'),
      leave: can(role, 'leave-workspace'),
      setIcon: can(role, 'set-topic-icon'),
      editPrivacy: can(role, 'change-topic-privacy', topic),
      pinMessages: can(role, 'pin-message'),
      deleteOthersMessages: can(role, 'delete-others-message'),
    },
  };
}
