// The items of a workspace topic's header menu, in their order, from what the user may do and
// what the topic is now. The narrow layout folds the search and the pinned list into the menu;
// the wide one has buttons for them.
import type { TopicNotifyMode, TopicPermissions } from '../sources';

export type TopicMenuId =
  | 'search'
  | 'pinned-messages'
  | 'members'
  | 'notify-all'
  | 'notify-mentions'
  | 'notify-none'
  | 'pin-topic'
  | 'topic-icon'
  | 'topic-privacy'
  | 'toggle-topic-ai'
  | 'rename-topic'
  | 'del-topic'
  | 'leave-ws';

export type TopicMenuEntry = { id: TopicMenuId; label: string; disabled?: boolean; danger?: boolean; dividerBefore?: boolean };

export const NOTIFY_ITEMS: ReadonlyArray<{ id: TopicMenuId; label: string; mode: TopicNotifyMode }> = [
  { id: 'notify-all', label: 'Уведомления: все сообщения', mode: 'all' },
  { id: 'notify-mentions', label: 'Уведомления: только @упоминания', mode: 'mentions' },
  { id: 'notify-none', label: 'Уведомления: выключены', mode: 'none' },
];

export type TopicMenuState = {
  isNarrow: boolean;
  /** The pinned preview bar is on screen: it stands for the pinned list. */
  hasPinnedBar?: boolean;
  permissions: TopicPermissions;
  notifyMode: TopicNotifyMode;
  isSavingNotify: boolean;
  isPinned: boolean;
  aiAllowed: boolean;
  isSavingAi: boolean;
};

export function topic_menu_entries(state: TopicMenuState): TopicMenuEntry[] {
  const { permissions } = state;
  const entries: TopicMenuEntry[] = [];
  if (state.isNarrow) {
    entries.push({ id: 'search', label: 'Поиск по пространству' });
    if (!state.hasPinnedBar) entries.push({ id: 'pinned-messages', label: 'Закреплённые сообщения' });
    entries.push({ id: 'members', label: 'Участники пространства' });
  }
  NOTIFY_ITEMS.forEach((item, index) =>
    entries.push({
      id: item.id,
      label: item.label,
      disabled: state.isSavingNotify || item.mode === state.notifyMode,
      dividerBefore: index === 0 && entries.length > 0,
    }),
  );
  const managing: TopicMenuEntry[] = [];
  if (permissions.pin) managing.push({ id: 'pin-topic', label: state.isPinned ? 'Открепить тему' : 'Закрепить тему' });
  if (permissions.setIcon) managing.push({ id: 'topic-icon', label: 'Иконка темы' });
  if (permissions.editPrivacy) managing.push({ id: 'topic-privacy', label: 'Настройки приватности' });
  if (permissions.setAi)
    managing.push({ id: 'toggle-topic-ai', label: state.aiAllowed ? 'Скрыть тему от AI' : 'Показывать тему AI', disabled: state.isSavingAi });
  if (permissions.rename) managing.push({ id: 'rename-topic', label: 'Переименовать тему' });
  if (permissions.remove) managing.push({ id: 'del-topic', label: 'Удалить тему', danger: true });
  managing.forEach((entry, index) => entries.push({ ...entry, dividerBefore: index === 0 }));
  if (permissions.leave) entries.push({ id: 'leave-ws', label: 'Покинуть пространство', danger: true, dividerBefore: true });
  return entries;
}
