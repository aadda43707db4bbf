// Workspaces, topics, members, pins and notification modes. Nothing else leaves this folder.
export { workspacesFeature } from './feature';
export { topicRailFeature } from './topics/feature';

export type {
  Workspace,
  WorkspaceRole,
  Topic,
  TopicType,
  TopicVisibility,
  TopicPrivacy,
  TopicPage,
  NotifyMode,
  WorkspaceMember,
  WorkspaceSubscription,
  WorkspaceSearchPage,
  WorkspaceSearchMessage,
} from './records';
export { normalize_topic, normalize_workspace, normalize_member } from './records';

export { can, grantable_roles, effective_role, acting_role, is_managed_row, member_role_label, sidebar_role_label } from './roles';
export type { WorkspaceAction, RoleSubject } from './roles';
export { NAME_MAX_LENGTH, USERNAME_MAX_LENGTH, GENERAL_TOPIC_NAME, is_general_topic, general_topic_refusal, name_to_create, name_to_rename, normalize_member_username } from './names';

export {
  list_workspaces,
  create_workspace,
  set_workspace_avatar,
  update_workspace,
  delete_workspace,
  list_members,
  add_member,
  change_member_role,
  remove_member,
  fetch_subscription,
  pay_for_plan,
} from './workspaceApi';
export type { WorkspacePatch, PlanPayment } from './workspaceApi';
export {
  list_topics,
  create_topic,
  update_topic,
  delete_topic,
  fetch_topic_privacy,
  mark_topic_read,
  fetch_topic_messages,
  fetch_topic_messages_by_id,
  search_workspace_messages,
} from './topicApi';
export type { NewTopic, TopicPatch, ChangedTopic, TopicPageRequest, TopicMessagesPage, TopicMessagesRequest, WorkspaceSearchRequest } from './topicApi';
export { create_named_workspace, rename_workspace, create_named_topic, rename_topic, remove_topic } from './actions';

export { read_workspace_list_cache } from './workspaceListCache';
export { useWorkspaceList, type WorkspaceList } from './useWorkspaceList';
export { useTopicPages, type TopicPages } from './useTopicPages';
export { topics_in_display_order, topic_to_open_automatically, TOPIC_PAGE_SIZE } from './topicPages';
export { read_last_topic, remember_last_topic } from './lastTopic';
export { useTopicListEpoch, useWorkspaceListEpoch } from './listEpochs';
export { refresh_topic_list, schedule_mark_topic_read } from './topicListScheduler';

export { PinsProvider, usePins, type PinsContextValue } from './pins/PinsProvider';
export { pinned_first } from './pins/personalPins';
export type { Pin, PinEntityType, PinnedTopic } from './pins/pinRecords';
export { pin_topic, unpin_topic } from './pins/pinsApi';
export {
  topic_notify_mode,
  set_topic_notify_mode,
  apply_topic_page_modes,
  change_topic_notify_mode,
  on_topic_notify_prefs_changed,
} from './pins/notifyModes';
export { NotifyTail } from './sidebar/NotifyTail';
export { notify_tail_model } from './sidebar/notifyTail';
export { WorkspaceAvatar } from './sidebar/WorkspaceAvatar';
export { MembersDialog, type MembersDialogProps } from './members/MembersDialog';
export { useHotWorkspaceChoice, type HotWorkspaceChoice } from './pins/hotWorkspace';
export { TopicPrivacyDialog } from './topics/dialogs/TopicPrivacyDialog';
