// Which workspace actions the workspace menus offer, by the user's role: the narrow topics
// screen's (with the user's own pin) and the wide rail's.
import { can } from '../roles';

export type TopicsScreenAction =
  | 'search'
  | 'create-topic'
  | 'members'
  | 'integrations'
  | 'change-avatar'
  | 'rename-workspace'
  | 'toggle-workspace-pin'
  | 'delete-workspace'
  | 'leave-workspace';

export type TopicsScreenEntry = { id: TopicsScreenAction; label: string; danger?: boolean };

export function topics_screen_menu(role: string | null | undefined, isPinned: boolean): TopicsScreenEntry[] {
  const entries: TopicsScreenEntry[] = [];
  if (can(role, 'search-workspace')) entries.push({ id: 'search', label: 'Поиск по пространству' });
  if (can(role, 'create-topic')) entries.push({ id: 'create-topic', label: 'Создать подпространство' });
  if (can(role, 'open-members')) entries.push({ id: 'members', label: 'Участники пространства' });
  if (can(role, 'open-integrations')) entries.push({ id: 'integrations', label: 'Интеграции' });
  if (can(role, 'change-workspace-avatar')) entries.push({ id: 'change-avatar', label: 'Изменить аватар' });
  if (can(role, 'rename-workspace')) entries.push({ id: 'rename-workspace', label: 'Переименовать пространство' });
  entries.push({ id: 'toggle-workspace-pin', label: isPinned ? 'Открепить пространство' : 'Закрепить пространство' });
  if (can(role, 'delete-workspace')) entries.push({ id: 'delete-workspace', label: 'Удалить пространство', danger: true });
  if (can(role, 'leave-workspace')) entries.push({ id: 'leave-workspace', label: 'Покинуть пространство', danger: true });
  return entries;
}

export type TopicRailAction = Exclude<TopicsScreenAction, 'toggle-workspace-pin'>;

export type TopicRailEntry = { id: TopicRailAction; label: string; danger?: boolean };

/** The wide rail's "Меню пространства"; the workspace's own pin sits on its sidebar row there. */
export function topic_rail_menu(role: string | null | undefined): TopicRailEntry[] {
  const entries: TopicRailEntry[] = [];
  if (can(role, 'create-topic')) entries.push({ id: 'create-topic', label: 'Создать подпространство' });
  if (can(role, 'search-workspace')) entries.push({ id: 'search', label: 'Поиск' });
  if (can(role, 'open-members')) entries.push({ id: 'members', label: 'Участники' });
  if (can(role, 'open-integrations')) entries.push({ id: 'integrations', label: 'Интеграции' });
  if (can(role, 'change-workspace-avatar')) entries.push({ id: 'change-avatar', label: 'Изменить аватар' });
  if (can(role, 'rename-workspace')) entries.push({ id: 'rename-workspace', label: 'Переименовать пространство' });
  if (can(role, 'delete-workspace')) entries.push({ id: 'delete-workspace', label: 'Удалить пространство', danger: true });
  if (can(role, 'leave-workspace')) entries.push({ id: 'leave-workspace', label: 'Покинуть пространство', danger: true });
  return entries;
}
