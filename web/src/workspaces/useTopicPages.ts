// The topic list of one workspace for the list, the rail and the narrow topics screen: the
// first page (kept in the list while it reloads, retried every 2 s while it fails), further
// pages on demand, local additions and the shared topic pins.
import { useCallback, useEffect, useMemo, useReducer, useRef } from 'react';
import { read_last_topic } from './lastTopic';
import { useTopicListEpoch } from './listEpochs';
import { apply_topic_page_modes } from './pins/notifyModes';
import { pin_topic, unpin_topic } from './pins/pinsApi';
import type { Topic, TopicPage } from './records';
import { list_topics, type TopicPageRequest } from './topicApi';
import {
  can_load_more,
  initial_topic_pages,
  topic_pages_reducer,
  topics_in_display_order,
  FIRST_PAGE_RETRY_MS,
  TOPIC_PAGE_SIZE,
  type TopicPagesState,
} from './topicPages';

export type TopicPagesApi = {
  list(workspaceId: string, request: TopicPageRequest): Promise<TopicPage>;
  pinTopic(workspaceId: string, topicId: string): Promise<unknown>;
  unpinTopic(workspaceId: string, topicId: string): Promise<unknown>;
};

const SERVICE_TOPIC_PAGES: TopicPagesApi = {
  list: (workspaceId, request) => list_topics(workspaceId, request),
  pinTopic: pin_topic,
  unpinTopic: unpin_topic,
};

export type TopicPages = TopicPagesState & {
  /** Pinned topics first, then by creation time. */
  displayTopics: Topic[];
  canLoadMore: boolean;
  loadMore(): void;
  /** A topic the user created joins the list (once). */
  addTopic(topic: Topic): void;
  changeTopic(topicId: string, patch: Partial<Topic>): void;
  removeTopic(topicId: string): void;
  /** The shared pin for everybody; a failure changes nothing and is not shown. */
  setTopicPinned(topicId: string, pinned: boolean): Promise<void>;
};

const error_text = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * `selectedTopicId`: the topic selected in this workspace, asked for with the first page so it is
 * listed even when it is older than the page.
 */
export function useTopicPages(workspaceId: string | null, selectedTopicId: string | null, api: TopicPagesApi = SERVICE_TOPIC_PAGES): TopicPages {
  const [stored, dispatch] = useReducer(topic_pages_reducer, workspaceId, initial_topic_pages);
  const state = stored.workspaceId === workspaceId ? stored : initial_topic_pages(workspaceId);
  const epoch = useTopicListEpoch(workspaceId);
  const stateRef = useRef(state);
  stateRef.current = state;
  const selectedRef = useRef(selectedTopicId);
  selectedRef.current = selectedTopicId;
  const apiRef = useRef(api);
  apiRef.current = api;
  const workspaceRef = useRef(workspaceId);
  workspaceRef.current = workspaceId;

  useEffect(() => {
    dispatch({ type: 'reset', workspaceId });
  }, [workspaceId]);

  useEffect(() => {
    if (!workspaceId) return;
    let live = true;
    let retry: number | undefined;
    const request = { limit: TOPIC_PAGE_SIZE, ensure_topic_id: selectedRef.current ?? read_last_topic(workspaceId) };
    const load = () => {
      dispatch({ type: 'first-page-start' });
      apiRef.current.list(workspaceId, request).then(
        (page) => {
          if (!live) return;
          apply_topic_page_modes(workspaceId, page.topics);
          dispatch({ type: 'first-page-loaded', page });
        },
        (error: unknown) => {
          if (!live) return;
          dispatch({ type: 'first-page-failed', error: error_text(error) });
          retry = window.setTimeout(load, FIRST_PAGE_RETRY_MS);
        },
      );
    };
    load();
    return () => {
      live = false;
      window.clearTimeout(retry);
    };
  }, [workspaceId, epoch]);

  const loadMore = useCallback(() => {
    const current = stateRef.current;
    const forWorkspace = workspaceRef.current;
    if (!forWorkspace || !can_load_more(current)) return;
    dispatch({ type: 'next-page-start' });
    apiRef.current.list(forWorkspace, { limit: TOPIC_PAGE_SIZE, cursor: current.cursor }).then(
      (page) => {
        if (workspaceRef.current !== forWorkspace) return;
        apply_topic_page_modes(forWorkspace, page.topics);
        dispatch({ type: 'next-page-loaded', page });
      },
      (error: unknown) => {
        if (workspaceRef.current === forWorkspace) dispatch({ type: 'next-page-failed', error: error_text(error) });
      },
    );
  }, []);

  const addTopic = useCallback((topic: Topic) => dispatch({ type: 'add-topic', topic }), []);
  const changeTopic = useCallback((topicId: string, patch: Partial<Topic>) => dispatch({ type: 'change-topic', topicId, patch }), []);
  const removeTopic = useCallback((topicId: string) => dispatch({ type: 'remove-topic', topicId }), []);

  const setTopicPinned = useCallback(async (topicId: string, pinned: boolean) => {
    const forWorkspace = workspaceRef.current;
    if (!forWorkspace) return;
    try {
      if (pinned) await apiRef.current.pinTopic(forWorkspace, topicId);
      else await apiRef.current.unpinTopic(forWorkspace, topicId);
    } catch {
      return;
    }
    if (workspaceRef.current === forWorkspace) dispatch({ type: pinned ? 'pin-topic' : 'unpin-topic', topicId });
  }, []);

  const displayTopics = useMemo(() => topics_in_display_order(state.topics, state.pinnedIds), [state.topics, state.pinnedIds]);

  return { ...state, displayTopics, canLoadMore: can_load_more(state), loadMore, addTopic, changeTopic, removeTopic, setTopicPinned };
}
