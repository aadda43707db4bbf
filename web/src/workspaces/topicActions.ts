// What a topic's header menu changes, through the workspace calls: every change that lists show
// asks for the topic and workspace lists to reload, as a live relay would.
import type { FeaturePorts } from '../shell';
import { remove_topic, rename_topic } from './actions';
import { forget_last_topic } from './lastTopic';
import { general_topic_refusal } from './names';
import { change_topic_notify_mode, on_topic_notify_prefs_changed, topic_notify_mode } from './pins/notifyModes';
import { pin_topic, unpin_topic } from './pins/pinsApi';
import { update_topic } from './topicApi';
import { refresh_topic_list } from './topicListScheduler';
import { remove_member } from './workspaceApi';

type TopicActions = ReturnType<FeaturePorts['topicActionsFor']>;

const visibility = (isPrivate: boolean) => (isPrivate ? 'private' : 'public');

/** `ownUserId`: the member row a leave removes. */
export function topic_actions_for(ownUserId: string | null): TopicActions {
  return {
    notifyModeOf: ({ workspaceId, topicId }) => topic_notify_mode(workspaceId, topicId),
    onNotifyModesChanged: on_topic_notify_prefs_changed,
    refusalOf: (name, action) => general_topic_refusal({ name, topic_type: 'chat' }, action),
    async setNotifyMode({ workspaceId, topicId }, mode, isPrivate) {
      await change_topic_notify_mode(workspaceId, topicId, mode, visibility(isPrivate));
      refresh_topic_list(workspaceId);
    },
    async setPinned({ workspaceId, topicId }, pinned) {
      await (pinned ? pin_topic(workspaceId, topicId) : unpin_topic(workspaceId, topicId));
      refresh_topic_list(workspaceId);
    },
    async rename({ workspaceId, topicId }, currentName, typedName, isPrivate) {
      const changed = await rename_topic(workspaceId, { id: topicId, name: currentName, topic_type: 'chat', topic_visibility: visibility(isPrivate) }, typedName);
      if (!changed) return null;
      refresh_topic_list(workspaceId);
      return changed.name || typedName.trim();
    },
    async remove({ workspaceId, topicId }, name) {
      await remove_topic(workspaceId, { id: topicId, name, topic_type: 'chat' });
      // The rail opens the topic last opened by itself once the pane is free, and its list still
      // holds this one until it reloads.
      forget_last_topic(workspaceId, topicId);
      refresh_topic_list(workspaceId);
    },
    async setAiAllowed({ workspaceId, topicId }, allowed, isPrivate) {
      await update_topic(workspaceId, topicId, { ai_allowed: allowed }, visibility(isPrivate));
      refresh_topic_list(workspaceId);
    },
    async setIcon({ workspaceId, topicId }, iconKey, colorVariant, isPrivate) {
      await update_topic(workspaceId, topicId, { icon_key: iconKey, color_variant: colorVariant }, visibility(isPrivate));
      refresh_topic_list(workspaceId);
    },
    async leaveWorkspace(workspaceId) {
      if (!ownUserId) throw new Error('Нет входа');
      await remove_member(workspaceId, ownUserId);
      refresh_topic_list(workspaceId);
    },
  };
}
