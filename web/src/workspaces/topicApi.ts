// REST calls on topics: the paged list, creation and changes, privacy, read marks, messages and
// the workspace search.
import { as_record, default_error_text, rest_call, string_or_null } from '../session';
import {
  normalize_ai_allowed,
  normalize_color_variant,
  normalize_notify_mode,
  normalize_privacy,
  normalize_search_page,
  normalize_topic,
  normalize_topic_page,
  normalize_visibility,
  type NotifyMode,
  type Topic,
  type TopicPage,
  type TopicPrivacy,
  type TopicType,
  type TopicVisibility,
  type WorkspaceSearchPage,
} from './records';
import type { TopicColorVariant } from '../ui';
import { required, workspace_call, workspace_path } from './workspaceCall';

export type TopicPageRequest = { limit?: number; cursor?: string | null; ensure_topic_id?: string | null };

export async function list_topics(workspaceId: string, request: TopicPageRequest = {}, signal?: AbortSignal): Promise<TopicPage> {
  const label = 'topics';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/topics`, {
    label,
    signal,
    query: { limit: request.limit, cursor: request.cursor || undefined, ensure_topic_id: request.ensure_topic_id || undefined },
  });
  return normalize_topic_page(body, workspaceId, request.limit !== undefined);
}

export type NewTopic = {
  name: string;
  topic_type?: TopicType;
  topic_visibility?: TopicVisibility;
  /** Sent only for a private topic with at least one chosen member. */
  allowed_user_ids?: string[];
  ai_allowed?: boolean;
};

export function new_topic_body(topic: NewTopic): Record<string, unknown> {
  const body: Record<string, unknown> = { name: topic.name };
  if (topic.topic_type === 'kanban' || topic.topic_type === 'documentation') body.topic_type = topic.topic_type;
  if (topic.topic_visibility === 'private') {
    body.topic_visibility = 'private';
    if (topic.allowed_user_ids && topic.allowed_user_ids.length > 0) body.allowed_user_ids = topic.allowed_user_ids;
  }
  if (topic.ai_allowed !== undefined) body.ai_allowed = topic.ai_allowed;
  return body;
}

export async function create_topic(workspaceId: string, topic: NewTopic): Promise<{ workspace_id: string; topic: Topic }> {
  const label = 'создание темы';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/topics`, {
    method: 'POST',
    json: new_topic_body(topic),
    label,
    prefersMessage: true,
  });
  return {
    workspace_id: typeof body.workspace_id === 'string' ? body.workspace_id : workspaceId,
    topic: required(normalize_topic(body.topic)),
  };
}

export type TopicPatch = {
  name?: string;
  icon_key?: string | null;
  color_variant?: TopicColorVariant | null;
  notify_mode?: NotifyMode;
  ai_allowed?: boolean;
  topic_visibility?: TopicVisibility;
  allowed_user_ids?: string[];
};

export type ChangedTopic = Pick<Topic, 'id' | 'name' | 'icon_key' | 'color_variant' | 'notify_mode' | 'ai_allowed'>;

const TOPIC_PATCH_KEYS = ['name', 'icon_key', 'color_variant', 'notify_mode', 'ai_allowed', 'topic_visibility', 'allowed_user_ids'] as const;

/**
 * `knownVisibility` is the topic's visibility as the caller knows it: an answer without
 * `ai_allowed` must not show a private topic as readable by the workspace AI.
 */
export async function update_topic(
  workspaceId: string,
  topicId: string,
  patch: TopicPatch,
  knownVisibility: TopicVisibility = 'public',
): Promise<ChangedTopic> {
  const json: Record<string, unknown> = {};
  for (const key of TOPIC_PATCH_KEYS) if (patch[key] !== undefined) json[key] = patch[key];
  if (Object.keys(json).length === 0) throw new Error('пустой PATCH темы');
  const label = 'настройки темы';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/topics/${topicId}`, {
    method: 'PATCH',
    json,
    label,
    prefersMessage: true,
  });
  const record = required(as_record(body.topic));
  const id = required(string_or_null(record.id));
  const name = required(string_or_null(record.name));
  const visibility =
    typeof record.topic_visibility === 'string' ? normalize_visibility(record.topic_visibility) : patch.topic_visibility ?? knownVisibility;
  return {
    id,
    name,
    icon_key: string_or_null(record.icon_key),
    color_variant: normalize_color_variant(record.color_variant),
    notify_mode: normalize_notify_mode(record.notify_mode),
    ai_allowed: normalize_ai_allowed(record.ai_allowed, visibility),
  };
}

export async function delete_topic(workspaceId: string, topicId: string): Promise<void> {
  const label = 'удаление темы';
  await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/topics/${topicId}`, { method: 'DELETE', label });
}

export async function fetch_topic_privacy(workspaceId: string, topicId: string, signal?: AbortSignal): Promise<TopicPrivacy> {
  const label = 'приватность темы';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/topics/${topicId}/privacy`, {
    label,
    signal,
    prefersMessage: true,
  });
  return normalize_privacy(body);
}

/** Its failure reads the answer's `error` as it is, else "mark read (<status>)". */
export async function mark_topic_read(workspaceId: string, topicId: string): Promise<void> {
  const label = 'mark read';
  await rest_call(workspace_path(label)`/api/workspaces/${workspaceId}/topics/${topicId}/read`, {
    method: 'POST',
    label,
    errorText: default_error_text,
  });
}

export type TopicMessagesPage = { workspace_id: string; topic_id: string; messages: Record<string, unknown>[] };

function messages_page(body: Record<string, unknown>, workspaceId: string, topicId: string): TopicMessagesPage {
  const messages = Array.isArray(body.messages) ? body.messages.map(as_record).filter((m): m is Record<string, unknown> => m !== null) : [];
  return {
    workspace_id: typeof body.workspace_id === 'string' ? body.workspace_id : workspaceId,
    topic_id: typeof body.topic_id === 'string' ? body.topic_id : topicId,
    messages,
  };
}

export type TopicMessagesRequest = { limit?: number; before?: number | null; before_id?: string | null };

export async function fetch_topic_messages(
  workspaceId: string,
  topicId: string,
  request: TopicMessagesRequest = {},
  signal?: AbortSignal,
): Promise<TopicMessagesPage> {
  const label = 'сообщения темы';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/topics/${topicId}/messages`, {
    label,
    signal,
    query: { limit: request.limit ?? 100, before: request.before ?? undefined, before_id: request.before_id ?? undefined },
  });
  return messages_page(body, workspaceId, topicId);
}

export async function fetch_topic_messages_by_id(
  workspaceId: string,
  topicId: string,
  ids: readonly string[],
  signal?: AbortSignal,
): Promise<TopicMessagesPage> {
  if (ids.length === 0) return { workspace_id: workspaceId, topic_id: topicId, messages: [] };
  const label = 'сообщения темы';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/topics/${topicId}/messages`, {
    label,
    signal,
    query: { ids: ids.join(',') },
  });
  return messages_page(body, workspaceId, topicId);
}

export type WorkspaceSearchRequest = { q: string; topic_id?: string | null; limit?: number; before?: number | null; before_id?: string | null };

export async function search_workspace_messages(
  workspaceId: string,
  request: WorkspaceSearchRequest,
  signal?: AbortSignal,
): Promise<WorkspaceSearchPage> {
  const label = 'поиск';
  const body = await workspace_call(workspace_path(label)`/api/workspaces/${workspaceId}/messages/search`, {
    label,
    signal,
    query: {
      q: request.q,
      topic_id: request.topic_id || undefined,
      limit: request.limit,
      before: request.before ?? undefined,
      before_id: request.before_id ?? undefined,
    },
  });
  return normalize_search_page(body, workspaceId, request.q);
}
