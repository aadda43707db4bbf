// The topic list of a workspace: the rail beside the conversation on a wide window, the topics
// screen in place of it on a narrow one.
import { lazy_slot, type AppFeature } from '../../shell';

export const topicRailFeature: AppFeature = {
  name: 'topic-rail',
  slots: {
    topicRail: lazy_slot(() => import('./TopicRail'), 'TopicRail'),
    workspaceTopics: lazy_slot(() => import('./WorkspaceTopicsScreen'), 'WorkspaceTopicsScreen'),
  },
};
