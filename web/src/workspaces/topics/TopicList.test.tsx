// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { apply_topic_page_modes, change_topic_notify_mode, clear_server_notify_modes, set_topic_notify_mode } from '../pins/notifyModes';
import { topic } from '../testTopics';
import { initial_topic_pages } from '../topicPages';
import type { TopicPages } from '../useTopicPages';
import { TopicList } from './TopicList';

const topics = [topic('t-1', 1), topic('t-2', 2)];

function pages(): TopicPages {
  return {
    ...initial_topic_pages('w-1'),
    topics,
    loaded: true,
    displayTopics: topics,
    canLoadMore: false,
    loadMore: () => undefined,
    addTopic: () => undefined,
    changeTopic: () => undefined,
    removeTopic: () => undefined,
    setTopicPinned: async () => undefined,
  };
}

function show() {
  const view = render(
    <TopicList workspaceId="w-1" pages={pages()} variant="rail" selectedTopicId={null} canCreate canPin={false} ownUserId={null} nameOf={() => null} onOpen={() => undefined} />,
  );
  const bell = (id: string) => view.container.querySelector(`[data-topic-id="${id}"] .sidebar-list-row-notify-tail__bell`)?.getAttribute('title') ?? null;
  return { bell };
}

beforeEach(() => {
  localStorage.clear();
  clear_server_notify_modes();
});
afterEach(cleanup);

describe('the bells of the topic rows', () => {
  it('follow a mode written while the list stays on screen', () => {
    const { bell } = show();
    expect([bell('t-1'), bell('t-2')]).toEqual([null, null]);

    act(() => set_topic_notify_mode('w-1', 't-2', 'none'));
    expect([bell('t-1'), bell('t-2')]).toEqual([null, 'Уведомления выключены']);

    // The next page from the service is what counts: "all" there clears the local choice.
    act(() => apply_topic_page_modes('w-1', [{ id: 't-2', notify_mode: 'all' }, { id: 't-1', notify_mode: 'mentions' }]));
    expect([bell('t-1'), bell('t-2')]).toEqual(['Уведомления: только @упоминания', null]);
  });

  it('keep the mark of a topic whose change the service refused', async () => {
    const { bell } = show();
    // No token is stored, so the call fails before any request.
    await act(() => change_topic_notify_mode('w-1', 't-1', 'none').catch(() => undefined));
    expect(bell('t-1')).toBeNull();
  });
});
