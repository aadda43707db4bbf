// A workspace topic's header menu: its items, and what each does through the topic actions the
// app provides. Failures go to the chat's error line; the "general" topic is refused before any
// question is asked.
import { useEffect, useState } from 'react';
import { useChatDispatch } from '../core';
import { type DropdownMenuItem } from '../../ui';
import type { TopicActions, TopicRef, TopicViewInfo } from '../sources';
import { NOTIFY_ITEMS, topic_menu_entries, type TopicMenuId } from './topicMenu';

type Inputs = {
  topic: TopicRef | null;
  info: TopicViewInfo | null;
  actions: TopicActions;
  isNarrow: boolean;
  hasPinnedBar: boolean;
  /** The loaded facts changed by a menu action (name, pin, AI visibility). */
  onInfoChange: (patch: Partial<TopicViewInfo>) => void;
  onPinnedList: () => void;
  onSearch: () => void;
  onIconPicker: () => void;
  onPrivacyDialog: () => void;
  onMembers: () => void;
  /** The topic is gone, or the user is no longer in its workspace. */
  onTopicGone: (reason: 'deleted' | 'left') => void;
  confirm?: (text: string) => boolean;
  prompt?: (text: string, value: string) => string | null;
};

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

function useNotifyMode(topic: TopicRef | null, actions: TopicActions) {
  const read = () => (topic ? actions.notifyModeOf(topic) : 'all');
  const [mode, setMode] = useState(read);
  const workspaceId = topic?.workspaceId;
  const topicId = topic?.topicId;
  useEffect(() => {
    if (!workspaceId || !topicId) return;
    const reread = () => setMode(actions.notifyModeOf({ workspaceId, topicId }));
    reread();
    return actions.onNotifyModesChanged(reread);
  }, [actions, workspaceId, topicId]);
  return mode;
}

export function useTopicMenu({
  topic,
  info,
  actions,
  isNarrow,
  hasPinnedBar,
  onInfoChange,
  onPinnedList,
  onSearch,
  onIconPicker,
  onPrivacyDialog,
  onMembers,
  onTopicGone,
  confirm = (text) => window.confirm(text),
  prompt = (text, value) => window.prompt(text, value),
}: Inputs): DropdownMenuItem[] {
  const dispatch = useChatDispatch();
  const notifyMode = useNotifyMode(topic, actions);
  const [isSavingNotify, setSavingNotify] = useState(false);
  const [isSavingAi, setSavingAi] = useState(false);
  if (!topic || !info) return [];
  const { permissions } = info;
  const isPrivate = info.isPrivate;
  const aiAllowed = info.aiAllowed !== false;
  const showError = (error: unknown) => dispatch({ type: 'set-error', error: message_of(error) });

  const run = (id: TopicMenuId) => {
    const notify = NOTIFY_ITEMS.find((item) => item.id === id);
    if (notify) {
      setSavingNotify(true);
      actions
        .setNotifyMode(topic, notify.mode, isPrivate)
        .catch(showError)
        .finally(() => setSavingNotify(false));
      return;
    }
    switch (id) {
      case 'search':
        onSearch();
        return;
      case 'pinned-messages':
        onPinnedList();
        return;
      case 'members':
        onMembers();
        return;
      case 'pin-topic': {
        const pinned = !info.isPinned;
        actions.setPinned(topic, pinned).then(() => onInfoChange({ isPinned: pinned }), showError);
        return;
      }
      case 'topic-icon':
        onIconPicker();
        return;
      case 'topic-privacy':
        onPrivacyDialog();
        return;
      case 'toggle-topic-ai':
        if (isSavingAi) return;
        setSavingAi(true);
        actions
          .setAiAllowed(topic, !aiAllowed, isPrivate)
          .then(() => onInfoChange({ aiAllowed: !aiAllowed }), showError)
          .finally(() => setSavingAi(false));
        return;
      case 'rename-topic': {
        const refusal = actions.refusalOf(info.topicName, 'rename');
        if (refusal) {
          showError(new Error(refusal));
          return;
        }
        const typed = prompt('Новое имя подпространства:', info.topicName);
        if (typed === null) return;
        actions.rename(topic, info.topicName, typed, isPrivate).then((name) => {
          if (name !== null) onInfoChange({ topicName: name });
        }, showError);
        return;
      }
      case 'del-topic': {
        const refusal = actions.refusalOf(info.topicName, 'delete');
        if (refusal) {
          showError(new Error(refusal));
          return;
        }
        if (!confirm(`Удалить тему «${info.topicName}»?`)) return;
        actions.remove(topic, info.topicName).then(() => onTopicGone('deleted'), showError);
        return;
      }
      case 'leave-ws':
        if (!confirm(`Покинуть пространство «${info.workspaceName}»? Вы потеряете доступ к темам и сообщениям.`)) return;
        actions.leaveWorkspace(topic.workspaceId).then(() => onTopicGone('left'), showError);
        return;
      default:
        return;
    }
  };

  const entries = topic_menu_entries({ isNarrow, hasPinnedBar, permissions, notifyMode, isSavingNotify, isPinned: info.isPinned === true, aiAllowed, isSavingAi });
  return entries.map((entry) => ({ ...entry, onSelect: () => run(entry.id) }));
}
