// Names of workspaces, topics and the members being added: what is sent, and what is refused
// before any request.
import type { Topic } from './records';

/** The creation inputs accept at most this many characters. */
export const NAME_MAX_LENGTH = 128;
/** The length limit of user names, and so of the add-member input. */
export const USERNAME_MAX_LENGTH = 16;

export const GENERAL_TOPIC_NAME = 'general';

/** The trimmed name to create with, or null: an empty name creates nothing. */
export function name_to_create(typed: string): string | null {
  const name = typed.trim();
  return name ? name : null;
}

/** The trimmed new name, or null when nothing should be sent (blank, or unchanged). */
export function name_to_rename(current: string, typed: string): string | null {
  const name = typed.trim();
  return name && name !== current ? name : null;
}

export function normalize_member_username(typed: string): string {
  return typed.trim().toLowerCase();
}

export function is_general_topic(topic: Pick<Topic, 'name'>): boolean {
  return topic.name === GENERAL_TOPIC_NAME;
}

/** The local refusal of renaming or deleting the "general" topic (a library's wording differs). */
export function general_topic_refusal(topic: Pick<Topic, 'name' | 'topic_type'>, action: 'rename' | 'delete'): string | null {
  if (!is_general_topic(topic)) return null;
  if (topic.topic_type === 'documentation') {
    return action === 'rename' ? 'Нельзя переименовать библиотеку «general»' : 'Нельзя удалить библиотеку «general»';
  }
  return action === 'rename' ? 'Нельзя переименовать тему general' : 'Нельзя удалить тему general';
}
