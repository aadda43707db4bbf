// The paged topic list of one workspace as a pure reducer: first page, further pages, local
// additions and changes, and the shared topic pins. The hook around it is useTopicPages.
import { assertNever } from '../shell';
import type { Topic, TopicPage } from './records';

export const TOPIC_PAGE_SIZE = 50;
export const FIRST_PAGE_RETRY_MS = 2000;

export type TopicPagesState = {
  workspaceId: string | null;
  topics: Topic[];
  pinnedIds: string[];
  cursor: string | null;
  hasMore: boolean;
  /** A first page has arrived for this workspace. */
  loaded: boolean;
  /** The first page is on its way and nothing is shown yet. */
  loading: boolean;
  /** The first page is reloaded while the previous list stays shown. */
  refreshing: boolean;
  loadingMore: boolean;
  error: string;
};

export type TopicPagesAction =
  | { type: 'reset'; workspaceId: string | null }
  | { type: 'first-page-start' }
  | { type: 'first-page-loaded'; page: TopicPage }
  | { type: 'first-page-failed'; error: string }
  | { type: 'next-page-start' }
  | { type: 'next-page-loaded'; page: TopicPage }
  | { type: 'next-page-failed'; error: string }
  | { type: 'add-topic'; topic: Topic }
  | { type: 'change-topic'; topicId: string; patch: Partial<Topic> }
  | { type: 'remove-topic'; topicId: string }
  | { type: 'pin-topic'; topicId: string }
  | { type: 'unpin-topic'; topicId: string };

export function initial_topic_pages(workspaceId: string | null = null): TopicPagesState {
  return {
    workspaceId,
    topics: [],
    pinnedIds: [],
    cursor: null,
    hasMore: false,
    loaded: false,
    loading: false,
    refreshing: false,
    loadingMore: false,
    error: '',
  };
}

/** The list order: creation time, then id in plain string order. */
export function compare_topics(a: Pick<Topic, 'created_at' | 'id'>, b: Pick<Topic, 'created_at' | 'id'>): number {
  if (a.created_at !== b.created_at) return a.created_at - b.created_at;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

function with_new_topics(current: Topic[], incoming: readonly Topic[]): Topic[] {
  const known = new Set(current.map((topic) => topic.id));
  const added = incoming.filter((topic) => {
    if (known.has(topic.id)) return false;
    known.add(topic.id);
    return true;
  });
  return added.length === 0 ? current : [...current, ...added].sort(compare_topics);
}

export function topic_pages_reducer(state: TopicPagesState, action: TopicPagesAction): TopicPagesState {
  switch (action.type) {
    case 'reset':
      return initial_topic_pages(action.workspaceId);
    case 'first-page-start':
      return state.loaded ? { ...state, refreshing: true } : { ...state, loading: true };
    case 'first-page-loaded':
      return {
        ...state,
        topics: action.page.topics,
        pinnedIds: action.page.pinned_topic_ids ?? [],
        hasMore: action.page.has_more === true,
        cursor: action.page.next_cursor ?? null,
        loaded: true,
        loading: false,
        refreshing: false,
        error: '',
      };
    case 'first-page-failed':
      return { ...state, error: action.error };
    case 'next-page-start':
      return can_load_more(state) ? { ...state, loadingMore: true } : state;
    case 'next-page-loaded':
      return {
        ...state,
        topics: with_new_topics(state.topics, action.page.topics),
        pinnedIds: action.page.pinned_topic_ids ?? state.pinnedIds,
        hasMore: action.page.has_more === true,
        cursor: action.page.next_cursor ?? null,
        loadingMore: false,
        error: '',
      };
    case 'next-page-failed':
      return { ...state, loadingMore: false, error: action.error };
    case 'add-topic':
      return { ...state, topics: with_new_topics(state.topics, [action.topic]) };
    case 'change-topic':
      return {
        ...state,
        topics: state.topics.map((topic) => (topic.id === action.topicId ? { ...topic, ...action.patch, id: topic.id } : topic)),
      };
    case 'remove-topic':
      return {
        ...state,
        topics: state.topics.filter((topic) => topic.id !== action.topicId),
        pinnedIds: state.pinnedIds.filter((id) => id !== action.topicId),
      };
    case 'pin-topic':
      return state.pinnedIds.includes(action.topicId) ? state : { ...state, pinnedIds: [...state.pinnedIds, action.topicId] };
    case 'unpin-topic':
      return { ...state, pinnedIds: state.pinnedIds.filter((id) => id !== action.topicId) };
    default:
      return assertNever(action, state);
  }
}

/** A further page exists, its cursor is known and no page is on its way. */
export function can_load_more(state: TopicPagesState): boolean {
  return state.hasMore && state.cursor !== null && !state.loadingMore && !state.loading;
}

/** Pinned topics first in the order of the pinned ids, then the rest by creation time and id. */
export function topics_in_display_order(topics: readonly Topic[], pinnedIds: readonly string[]): Topic[] {
  const byId = new Map(topics.map((topic) => [topic.id, topic]));
  const pinned: Topic[] = [];
  const seen = new Set<string>();
  for (const id of pinnedIds) {
    const topic = byId.get(id);
    if (topic && !seen.has(id)) {
      pinned.push(topic);
      seen.add(id);
    }
  }
  const rest = topics.filter((topic) => !seen.has(topic.id)).sort(compare_topics);
  return [...pinned, ...rest];
}

/**
 * The topic to open by itself once the list has loaded: the remembered one when it is listed,
 * else the first as loaded; nothing while a listed topic is selected or a refresh may still bring
 * the selection.
 */
export function topic_to_open_automatically(state: TopicPagesState, selectedTopicId: string | null, rememberedTopicId: string | null): string | null {
  if (!state.loaded || state.topics.length === 0) return null;
  const listed = (id: string | null) => id !== null && state.topics.some((topic) => topic.id === id);
  if (selectedTopicId !== null && (listed(selectedTopicId) || state.refreshing || state.loading)) return null;
  return listed(rememberedTopicId) ? rememberedTopicId : state.topics[0].id;
}
