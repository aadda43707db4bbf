// How workspaces plug into the app: the personal pins and the topic-list scheduler at their place
// in the provider tree, the sync of pinned messages inside the chat state, the sidebar's
// workspaces section, the narrow layout's bottom bar with its favourite picker, and what the
// others ask of workspaces: topic lists, read marks and notification modes.
import { lazy_slot, type AppFeature } from '../shell';
import { topic_notify_mode } from './pins/notifyModes';
import { refresh_topic_list, schedule_mark_topic_read } from './topicListScheduler';
import { WorkspaceSync } from './WorkspaceSync';
import { WorkspacesProvider } from './WorkspacesProvider';

export const workspacesFeature: AppFeature = {
  name: 'workspaces',
  providers: { pins: WorkspacesProvider, topics: WorkspaceSync },
  provides: { refreshTopicList: refresh_topic_list, scheduleMarkTopicRead: schedule_mark_topic_read, topicNotifyMode: topic_notify_mode },
  slots: {
    sidebarWorkspaces: lazy_slot(() => import('./sidebar/WorkspacesSection'), 'WorkspacesSection'),
    bottomNav: lazy_slot(() => import('./sidebar/BottomNav'), 'BottomNav'),
    afterLayout: lazy_slot(() => import('./WorkspacesAfterLayout'), 'WorkspacesAfterLayout'),
  },
};
