// The topic list of a workspace: the rail beside the conversation on a wide window, the topics
// screen in place of it on a narrow one.
import type { AppFeature } from '../../shell';
import { TopicRail } from './TopicRail';
import { WorkspaceTopicsScreen } from './WorkspaceTopicsScreen';

export const topicRailFeature: AppFeature = {
  name: 'topic-rail',
  slots: { topicRail: TopicRail, workspaceTopics: WorkspaceTopicsScreen },
};
