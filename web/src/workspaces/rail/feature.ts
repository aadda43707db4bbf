// The topic list of the workspace chosen in the sidebar, as a rail on a wide window and as the
// narrow layout's topics screen.
import type { AppFeature } from '../../shell';
import { TopicRail } from './TopicRail';

export const topicRailFeature: AppFeature = {
  name: 'topic-rail',
  slots: { topicRail: TopicRail, workspaceTopics: TopicRail },
};
