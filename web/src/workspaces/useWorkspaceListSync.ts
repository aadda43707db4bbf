// The topic and workspace lists kept current: the scheduler that coalesces reloads and read marks
// while it is mounted, and the live notice that a workspace's pinned topics changed.
import { useFrameHandlers, type FrameHandlers } from '../realtime';
import { refresh_topic_list, useTopicListScheduler } from './topicListScheduler';

const topicPinNotices: FrameHandlers = { 'workspace.topicpin.relay': (payload) => refresh_topic_list(payload.workspace_id) };

export function useWorkspaceListSync(): void {
  useTopicListScheduler();
  useFrameHandlers('workspaces', topicPinNotices);
}
