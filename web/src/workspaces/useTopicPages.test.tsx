// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LAST_TOPIC_KEY } from './lastTopic';
import { raise_topic_list_epoch } from './listEpochs';
import { topic_notify_mode } from './pins/notifyModes';
import type { TopicPage } from './records';
import { topic as t } from './testTopics';
import type { TopicPageRequest } from './topicApi';
import { useTopicPages, type TopicPagesApi } from './useTopicPages';

type Call = { workspaceId: string; request: TopicPageRequest; answer: (page: TopicPage | Error) => void };

function scripted_api() {
  const calls: Call[] = [];
  const pins: string[] = [];
  const api: TopicPagesApi = {
    list: (workspaceId, request) =>
      new Promise((resolve, reject) => {
        calls.push({ workspaceId, request, answer: (page) => (page instanceof Error ? reject(page) : resolve(page)) });
      }),
    pinTopic: async (_w, topicId) => pins.push(`+${topicId}`),
    unpinTopic: async (_w, topicId) => {
      pins.push(`-${topicId}`);
      throw new Error('unpin topic (500)');
    },
  };
  return { api, calls, pins };
}

const page = (topics: TopicPage['topics'], extra: Partial<TopicPage> = {}): TopicPage => ({ workspace_id: 'w1', topics, ...extra });

async function answer(call: Call, result: TopicPage | Error) {
  await act(async () => call.answer(result));
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('useTopicPages', () => {
  it('asks for 50 topics with the selected topic, else the remembered one, in the first page', () => {
    localStorage.setItem(LAST_TOPIC_KEY, JSON.stringify({ w1: 'remembered' }));
    const { api, calls } = scripted_api();
    renderHook(() => useTopicPages('w1', null, api));
    renderHook(() => useTopicPages('w1', 'selected', api));
    expect(calls.map((call) => call.request)).toEqual([
      { limit: 50, ensure_topic_id: 'remembered' },
      { limit: 50, ensure_topic_id: 'selected' },
    ]);
  });

  it('repeats a failed first page every 2 s until it succeeds, showing the error meanwhile', async () => {
    const { api, calls } = scripted_api();
    const { result } = renderHook(() => useTopicPages('w1', null, api));
    await answer(calls[0], new Error('Сервер временно недоступен. Попробуйте позже.'));
    expect(result.current.error).toBe('Сервер временно недоступен. Попробуйте позже.');
    await act(async () => vi.advanceTimersByTime(1999));
    expect(calls).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(calls).toHaveLength(2);
    await answer(calls[1], page([t('a', 1)]));
    expect(result.current).toMatchObject({ error: '', loaded: true });
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(calls).toHaveLength(2);
  });

  it('stops retrying and drops late answers once the workspace changes', async () => {
    const { api, calls } = scripted_api();
    const { result, rerender } = renderHook(({ id }) => useTopicPages(id, null, api), { initialProps: { id: 'w1' } });
    await answer(calls[0], new Error('x'));
    rerender({ id: 'w2' });
    await answer(calls[1], page([t('w2-topic', 1)], { workspace_id: 'w2' }));
    await act(async () => vi.advanceTimersByTime(5000));
    expect(calls.map((call) => call.workspaceId)).toEqual(['w1', 'w2']);
    expect(result.current.topics.map((topic) => topic.id)).toEqual(['w2-topic']);
  });

  it('reloads the first page when the epoch is raised, keeping the list shown meanwhile', async () => {
    const { api, calls } = scripted_api();
    const { result } = renderHook(() => useTopicPages('w1', null, api));
    await answer(calls[0], page([t('a', 1)]));
    act(() => raise_topic_list_epoch('w1'));
    expect(result.current).toMatchObject({ refreshing: true, loading: false });
    expect(result.current.topics).toHaveLength(1);
    await answer(calls[1], page([t('a', 1), t('b', 2)]));
    expect(result.current.topics.map((topic) => topic.id)).toEqual(['a', 'b']);
  });

  it('loads the next page with the cursor and hands every page to the notification modes', async () => {
    const { api, calls } = scripted_api();
    const { result } = renderHook(() => useTopicPages('w1', null, api));
    await answer(calls[0], page([t('a', 1)], { has_more: true, next_cursor: 'c1' }));
    act(() => result.current.loadMore());
    act(() => result.current.loadMore());
    expect(calls.map((call) => call.request)).toEqual([{ limit: 50, ensure_topic_id: null }, { limit: 50, cursor: 'c1' }]);
    await answer(calls[1], page([t('b', 2, { notify_mode: 'none' })], { has_more: false, next_cursor: null }));
    expect(result.current).toMatchObject({ canLoadMore: false });
    expect(topic_notify_mode('w1', 'b')).toBe('none');
  });

  it('pins a topic for everybody after the call, and leaves a failed unpin unseen', async () => {
    const { api, calls, pins } = scripted_api();
    const { result } = renderHook(() => useTopicPages('w1', null, api));
    await answer(calls[0], page([t('a', 1), t('b', 2)], { pinned_topic_ids: ['b'] }));
    await act(() => result.current.setTopicPinned('a', true));
    await act(() => result.current.setTopicPinned('b', false));
    expect(pins).toEqual(['+a', '-b']);
    expect(result.current.pinnedIds).toEqual(['b', 'a']);
    expect(result.current.displayTopics.map((topic) => topic.id)).toEqual(['b', 'a']);
  });
});
