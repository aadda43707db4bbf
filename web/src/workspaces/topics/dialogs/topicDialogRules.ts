// What the topic dialogs decide without a screen: the create form and its resets, the bodies
// they send, whom the member choice lists, and the choices of the icon picker.
import type { NewTopic, TopicPatch } from '../../topicApi';
import { name_to_create } from '../../names';
import type { TopicType, TopicVisibility, WorkspaceMember } from '../../records';

export type TopicForm = { name: string; topicType: TopicType; visibility: TopicVisibility; chosenIds: readonly string[] };

/** Opening, closing and a change of workspace start from this: a public chat without a name. */
export const EMPTY_TOPIC_FORM: TopicForm = { name: '', topicType: 'chat', visibility: 'public', chosenIds: [] };

export const TOPIC_TYPE_CHOICES: ReadonlyArray<{ type: TopicType; label: string }> = [
  { type: 'chat', label: 'Чат' },
  { type: 'kanban', label: 'Доска' },
  { type: 'documentation', label: 'Библиотека' },
];

export const VISIBILITY_CHOICES: ReadonlyArray<{ visibility: TopicVisibility; label: string }> = [
  { visibility: 'public', label: 'Видно всем' },
  { visibility: 'private', label: 'Только выбранным' },
];

/** Going back to public forgets the chosen members, so they are not sent by a later switch. */
export function with_visibility<T extends { visibility: TopicVisibility; chosenIds: readonly string[] }>(form: T, visibility: TopicVisibility): T {
  return { ...form, visibility, chosenIds: visibility === 'public' ? [] : form.chosenIds };
}

export function with_member_toggled<T extends { chosenIds: readonly string[] }>(form: T, userId: string): T {
  const chosenIds = form.chosenIds.includes(userId) ? form.chosenIds.filter((id) => id !== userId) : [...form.chosenIds, userId];
  return { ...form, chosenIds };
}

/** The request a filled form makes, or null while the name is blank. */
export function new_topic_of(form: TopicForm): NewTopic | null {
  const name = name_to_create(form.name);
  if (name === null) return null;
  const topic: NewTopic = { name, topic_type: form.topicType, topic_visibility: form.visibility };
  if (form.visibility === 'private') topic.allowed_user_ids = [...form.chosenIds];
  return topic;
}

/** A new private topic is offered to people only: bots are never listed. */
export function creation_choices(members: readonly WorkspaceMember[]): WorkspaceMember[] {
  return members.filter((member) => member.role !== 'bot');
}

/** Only the roles that matter for who will see a topic carry a tag. */
export function member_choice_tag(role: string): string | null {
  if (role === 'owner') return 'владелец';
  if (role === 'admin') return 'админ';
  return null;
}

export function privacy_patch(visibility: TopicVisibility, chosenIds: readonly string[]): TopicPatch {
  return visibility === 'public' ? { topic_visibility: 'public' } : { topic_visibility: 'private', allowed_user_ids: [...chosenIds] };
}
