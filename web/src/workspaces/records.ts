// The records of workspaces, topics, members and plans as the client holds them, and the one
// reading of each server answer. Every reader fills the defaults the screens rely on, so a
// missing or ill-typed field never reaches a screen as `undefined` or as the wrong type.
import { as_record, normalize_avatar_urls, number_or, number_or_null, resolve_avatar_url, string_or_null, type AvatarUrls } from '../session';
import { TOPIC_COLOR_VARIANTS, type TopicColorVariant } from '../ui';

export type WorkspaceRole = 'owner' | 'admin' | 'member';
export type TopicType = 'chat' | 'kanban' | 'documentation';
export type TopicVisibility = 'public' | 'private';
export type NotifyMode = 'all' | 'mentions' | 'none';


export type Workspace = {
  id: string;
  name: string;
  /** "owner", "admin" or "member" as the server says; absent is "member". */
  role: string;
  created_at: number;
  joined_at: number;
  unread_count: number;
  mention_count: number;
  ai_enabled: boolean;
  avatar_url: string | null;
  avatar: AvatarUrls | null;
};

export type Topic = {
  id: string;
  name: string;
  icon_key: string | null;
  color_variant: TopicColorVariant | null;
  created_at: number;
  topic_type: TopicType;
  board_id: string | null;
  topic_visibility: TopicVisibility;
  card_count: number;
  unread_count: number;
  mention_count: number;
  last_message_at: number | null;
  last_message_preview: string | null;
  last_message_author_id: string | null;
  notify_mode: NotifyMode;
  ai_allowed: boolean;
  /** Present only when the server lets the current user change the topic's visibility. */
  can_edit_topic_privacy?: true;
};

export type TopicPrivacy = { topic_visibility: TopicVisibility; allowed_user_ids: string[] };

export type WorkspaceMember = {
  user_id: string;
  username: string;
  /** "owner", "admin", "member" or "bot"; other strings are shown as they are. */
  role: string;
  avatar_url: string | null;
  avatar: AvatarUrls | null;
};

export type WorkspaceSubscription = { tier: string; monthly_used: number; monthly_limit: number; ai_enabled: boolean };

export type TopicPage = {
  workspace_id: string;
  topics: Topic[];
  pinned_topic_ids?: string[];
  /** Only when the request carried a `limit`. */
  has_more?: boolean;
  next_cursor?: string | null;
};

export type WorkspaceSearchMessage = Record<string, unknown> & {
  id: string;
  topic_type: TopicType;
  board_id: string | null;
};

export type WorkspaceSearchPage = {
  workspace_id: string;
  query: string;
  messages: WorkspaceSearchMessage[];
  has_more: boolean;
  next_before: number | null;
  next_before_id: string | null;
};

const strings = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);

export function normalize_topic_type(value: unknown): TopicType {
  return value === 'kanban' || value === 'documentation' ? value : 'chat';
}

export function normalize_visibility(value: unknown): TopicVisibility {
  return value === 'private' ? 'private' : 'public';
}

export function normalize_notify_mode(value: unknown): NotifyMode {
  return value === 'mentions' || value === 'none' ? value : 'all';
}

export function normalize_color_variant(value: unknown): TopicColorVariant | null {
  return (TOPIC_COLOR_VARIANTS as readonly unknown[]).includes(value) ? (value as TopicColorVariant) : null;
}

/** A private topic is hidden from the workspace AI unless the server says otherwise. */
export function normalize_ai_allowed(value: unknown, visibility: TopicVisibility): boolean {
  return typeof value === 'boolean' ? value : visibility === 'public';
}

/** null for anything that is not an object with a string id. */
export function normalize_workspace(value: unknown): Workspace | null {
  const record = as_record(value);
  if (!record || typeof record.id !== 'string') return null;
  const created = number_or(record.created_at, 0);
  return {
    id: record.id,
    name: typeof record.name === 'string' ? record.name : '',
    role: typeof record.role === 'string' && record.role ? record.role : 'member',
    created_at: created,
    joined_at: number_or(record.joined_at, created),
    unread_count: number_or(record.unread_count, 0),
    mention_count: number_or(record.mention_count, 0),
    ai_enabled: record.ai_enabled === true,
    avatar_url: resolve_avatar_url(record.avatar_url),
    avatar: normalize_avatar_urls(record.avatar, null),
  };
}

export function normalize_topic(value: unknown): Topic | null {
  const record = as_record(value);
  if (!record || typeof record.id !== 'string') return null;
  const visibility = normalize_visibility(record.topic_visibility);
  const topic: Topic = {
    id: record.id,
    name: typeof record.name === 'string' ? record.name : '',
    icon_key: string_or_null(record.icon_key),
    color_variant: normalize_color_variant(record.color_variant),
    created_at: number_or(record.created_at, 0),
    topic_type: normalize_topic_type(record.topic_type),
    board_id: string_or_null(record.board_id),
    topic_visibility: visibility,
    card_count: number_or(record.card_count, 0),
    unread_count: number_or(record.unread_count, 0),
    mention_count: number_or(record.mention_count, 0),
    last_message_at: number_or_null(record.last_message_at),
    last_message_preview: string_or_null(record.last_message_preview),
    last_message_author_id: string_or_null(record.last_message_author_id),
    notify_mode: normalize_notify_mode(record.notify_mode),
    ai_allowed: normalize_ai_allowed(record.ai_allowed, visibility),
  };
  if (record.can_edit_topic_privacy === true) topic.can_edit_topic_privacy = true;
  return topic;
}

export function normalize_topics(value: unknown): Topic[] {
  return Array.isArray(value) ? value.map(normalize_topic).filter((topic): topic is Topic => topic !== null) : [];
}

export function normalize_member(value: unknown): WorkspaceMember | null {
  const record = as_record(value);
  if (!record || typeof record.user_id !== 'string') return null;
  return {
    user_id: record.user_id,
    username: typeof record.username === 'string' ? record.username : '',
    role: typeof record.role === 'string' && record.role ? record.role : 'member',
    avatar_url: resolve_avatar_url(record.avatar_url),
    avatar: normalize_avatar_urls(record.avatar, null),
  };
}

export function normalize_members(value: unknown): WorkspaceMember[] {
  return Array.isArray(value) ? value.map(normalize_member).filter((member): member is WorkspaceMember => member !== null) : [];
}

export function normalize_privacy(value: unknown): TopicPrivacy {
  const record = as_record(value) ?? {};
  return { topic_visibility: normalize_visibility(record.topic_visibility), allowed_user_ids: strings(record.allowed_user_ids) };
}

export function normalize_subscription(value: unknown): WorkspaceSubscription | null {
  const record = as_record(value);
  if (!record) return null;
  return {
    tier: typeof record.tier === 'string' ? record.tier : '',
    monthly_used: number_or(record.monthly_used, 0),
    monthly_limit: number_or(record.monthly_limit, 0),
    ai_enabled: record.ai_enabled === true,
  };
}

export function normalize_topic_page(value: unknown, requestedWorkspaceId: string, withLimit: boolean): TopicPage {
  const record = as_record(value) ?? {};
  const page: TopicPage = {
    workspace_id: typeof record.workspace_id === 'string' ? record.workspace_id : requestedWorkspaceId,
    topics: normalize_topics(record.topics),
  };
  if (Array.isArray(record.pinned_topic_ids)) page.pinned_topic_ids = strings(record.pinned_topic_ids);
  if (withLimit) {
    page.has_more = record.has_more === true;
    page.next_cursor = typeof record.next_cursor === 'string' && record.next_cursor ? record.next_cursor : null;
  }
  return page;
}

export function normalize_search_page(value: unknown, requestedWorkspaceId: string, sentQuery: string): WorkspaceSearchPage {
  const record = as_record(value) ?? {};
  const messages: WorkspaceSearchMessage[] = [];
  for (const item of Array.isArray(record.messages) ? record.messages : []) {
    const message = as_record(item);
    if (!message || typeof message.id !== 'string') continue;
    const topicType = normalize_topic_type(message.topic_type);
    messages.push({
      ...message,
      id: message.id,
      topic_type: topicType,
      board_id: topicType === 'kanban' ? string_or_null(message.board_id) : null,
    });
  }
  return {
    workspace_id: typeof record.workspace_id === 'string' ? record.workspace_id : requestedWorkspaceId,
    query: typeof record.query === 'string' ? record.query : sentQuery,
    messages,
    has_more: record.has_more === true,
    next_before: number_or_null(record.next_before),
    next_before_id: string_or_null(record.next_before_id),
  };
}
