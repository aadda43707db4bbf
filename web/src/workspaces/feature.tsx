// How workspaces plug into the app: the personal pins and the topic-list scheduler at their place
// in the provider tree, the remembered topic inside the chat state, the sidebar's workspaces
// section, the narrow layout's bottom bar with its favourite picker, and what the others ask of
// workspaces: topic lists and read marks, notification modes, personal pins, and the topic's
// view, menu, dialogs and search for the chat screens; and the payments in topics: the slash
// commands and their hints, and the payment and order cards.
import { lazy_named, lazy_slot, type AppFeature } from '../shell';
import { run_composer_command, useTopicSlashHints } from './commerce/ports';
import { forward_targets } from './forwardTargets';
import { topic_notify_mode } from './pins/notifyModes';
import { usePins } from './pins/PinsProvider';
import { topic_actions_for } from './topicActions';
import { search_workspace_messages } from './topicApi';
import { refresh_topic_list, schedule_mark_topic_read } from './topicListScheduler';
import { load_topic_view } from './topicView';
import { list_members } from './workspaceApi';
import { WorkspaceSync } from './WorkspaceSync';
import { WorkspacesProvider } from './WorkspacesProvider';

export const workspacesFeature: AppFeature = {
  name: 'workspaces',
  providers: { pins: WorkspacesProvider, topics: WorkspaceSync },
  provides: {
    refreshTopicList: refresh_topic_list,
    scheduleMarkTopicRead: schedule_mark_topic_read,
    topicNotifyMode: topic_notify_mode,
    usePersonalPins: usePins,
    loadTopicView: load_topic_view,
    topicActionsFor: topic_actions_for,
    searchWorkspaceMessages: search_workspace_messages,
    MembersDialog: lazy_named(() => import('./members/MembersDialog'), 'MembersDialog'),
    TopicPrivacyDialog: lazy_named(() => import('./topics/dialogs/TopicPrivacyDialog'), 'TopicPrivacyDialog'),
    loadWorkspaceMembers: async (workspaceId, signal) =>
      (await list_members(workspaceId, signal)).members.map((member) => ({ userId: member.user_id, username: member.username })),
    forwardTargets: forward_targets,
    runComposerCommand: run_composer_command,
    useTopicSlashHints,
    PaymentCard: lazy_named(() => import('./commerce/cards/PaymentCard'), 'PaymentCard'),
    OrderCard: lazy_named(() => import('./commerce/cards/OrderCard'), 'OrderCard'),
  },
  slots: {
    sidebarWorkspaces: lazy_slot(() => import('./sidebar/WorkspacesSection'), 'WorkspacesSection'),
    bottomNav: lazy_slot(() => import('./sidebar/BottomNav'), 'BottomNav'),
    afterLayout: lazy_slot(() => import('./WorkspacesAfterLayout'), 'WorkspacesAfterLayout'),
  },
};
