import { describe, expect, it } from 'vitest';
import type { TopicPage } from './records';
import { topic as t } from './testTopics';
import {
  can_load_more,
  initial_topic_pages,
  topic_pages_reducer,
  topic_to_open_automatically,
  topics_in_display_order,
  type TopicPagesAction,
  type TopicPagesState,
} from './topicPages';

const run = (actions: TopicPagesAction[], state: TopicPagesState = initial_topic_pages('w1')) => actions.reduce(topic_pages_reducer, state);
const page = (topics: TopicPage['topics'], extra: Partial<TopicPage> = {}): TopicPage => ({ workspace_id: 'w1', topics, ...extra });
const ids = (state: { topics: { id: string }[] } | { id: string }[]) => ('topics' in state ? state.topics : state).map((topic) => topic.id);

describe('the first page', () => {
  it('is loading while nothing is shown, and refreshing (list kept) when it reloads', () => {
    const loading = run([{ type: 'first-page-start' }]);
    expect([loading.loading, loading.refreshing]).toEqual([true, false]);
    const shown = run([{ type: 'first-page-loaded', page: page([t('a', 1)], { has_more: true, next_cursor: 'c1' }) }], loading);
    const refreshing = run([{ type: 'first-page-start' }], shown);
    expect([refreshing.loading, refreshing.refreshing, ids(refreshing)]).toEqual([false, true, ['a']]);
  });

  it('replaces list, pinned ids, has-more and cursor; pinned ids are empty when the answer has none', () => {
    const first = run([{ type: 'first-page-loaded', page: page([t('a', 1), t('b', 2)], { pinned_topic_ids: ['b'], has_more: true, next_cursor: 'c1' }) }]);
    const again = run([{ type: 'first-page-loaded', page: page([t('c', 3)]) }], first);
    expect(again).toMatchObject({ pinnedIds: [], hasMore: false, cursor: null, loaded: true, error: '' });
    expect(ids(again)).toEqual(['c']);
  });

  it('keeps the shown list when it fails and shows the error', () => {
    const shown = run([{ type: 'first-page-loaded', page: page([t('a', 1)]) }]);
    const failed = run([{ type: 'first-page-start' }, { type: 'first-page-failed', error: 'Нет доступа.' }], shown);
    expect([ids(failed), failed.error]).toEqual([['a'], 'Нет доступа.']);
  });

  it('offers no further page for an answer without paging keys', () => {
    expect(can_load_more(run([{ type: 'first-page-loaded', page: page([t('a', 1)]) }]))).toBe(false);
  });
});

describe('further pages', () => {
  const first = run([{ type: 'first-page-loaded', page: page([t('b', 2), t('c', 3), t('late', 9)], { pinned_topic_ids: ['c'], has_more: true, next_cursor: 'c1' }) }]);

  it('adds only topics not yet listed and sorts the whole list by time, then id', () => {
    const next = run([{ type: 'next-page-start' }, { type: 'next-page-loaded', page: page([t('c', 3), t('d', 4), t('a', 4)], { has_more: false, next_cursor: null }) }], first);
    expect(ids(next)).toEqual(['b', 'c', 'a', 'd', 'late']);
    expect(next).toMatchObject({ hasMore: false, cursor: null, loadingMore: false, pinnedIds: ['c'] });
  });

  it('replaces the pinned ids only when the answer carries them', () => {
    const next = run([{ type: 'next-page-start' }, { type: 'next-page-loaded', page: page([], { pinned_topic_ids: ['b'], has_more: false }) }], first);
    expect(next.pinnedIds).toEqual(['b']);
  });

  it('starts only while more exist, a cursor is known and no page is on its way', () => {
    const started = run([{ type: 'next-page-start' }], first);
    expect(started.loadingMore).toBe(true);
    expect(can_load_more(started)).toBe(false);
    expect(run([{ type: 'next-page-start' }], started)).toBe(started);
  });

  it('changes nothing but the error line when it fails', () => {
    const failed = run([{ type: 'next-page-start' }, { type: 'next-page-failed', error: 'topics (500)' }], first);
    expect({ ...failed, error: '' }).toEqual(first);
    expect(can_load_more(failed)).toBe(true);
  });
});

describe('local changes', () => {
  const shown = run([{ type: 'first-page-loaded', page: page([t('a', 1), t('c', 3)], { pinned_topic_ids: ['c'] }) }]);

  it('adds a created topic once, in list order', () => {
    const added = run([{ type: 'add-topic', topic: t('b', 2) }, { type: 'add-topic', topic: t('b', 2) }], shown);
    expect(ids(added)).toEqual(['a', 'b', 'c']);
  });

  it('pins and unpins for everybody, and forgets the pin of a removed topic', () => {
    expect(run([{ type: 'pin-topic', topicId: 'a' }, { type: 'pin-topic', topicId: 'a' }], shown).pinnedIds).toEqual(['c', 'a']);
    expect(run([{ type: 'unpin-topic', topicId: 'c' }], shown).pinnedIds).toEqual([]);
    expect(run([{ type: 'remove-topic', topicId: 'c' }], shown)).toMatchObject({ pinnedIds: [] });
  });

  it('changes a topic but never its id', () => {
    const changed = run([{ type: 'change-topic', topicId: 'a', patch: { name: 'новое', id: 'x' } }], shown);
    expect(changed.topics[0]).toMatchObject({ id: 'a', name: 'новое' });
  });

  it('starts over for another workspace', () => {
    expect(run([{ type: 'reset', workspaceId: 'w2' }], shown)).toEqual(initial_topic_pages('w2'));
  });
});

describe('display order', () => {
  it('puts pinned topics first in the order of the pinned ids, then the rest by time and id', () => {
    const topics = [t('d', 4), t('a', 1), t('c', 3), t('b', 1)];
    expect(ids(topics_in_display_order(topics, ['c', 'gone', 'a', 'c']))).toEqual(['c', 'a', 'b', 'd']);
  });
});

describe('the topic opened by itself', () => {
  const shown = run([{ type: 'first-page-loaded', page: page([t('b', 2), t('a', 1)]) }]);

  it.each([
    ['the remembered topic when it is listed', null, 'a', 'a'],
    ['else the first as loaded', null, 'gone', 'b'],
    ['nothing while a listed topic is selected', 'b', 'a', null],
    ['the remembered one when the selection is not listed', 'gone', 'a', 'a'],
  ])('%s', (_name, selected, remembered, expected) => {
    expect(topic_to_open_automatically(shown, selected, remembered)).toBe(expected);
  });

  it('waits while a refresh may still bring the selection, and for an empty or unloaded list', () => {
    expect(topic_to_open_automatically(run([{ type: 'first-page-start' }], shown), 'gone', 'a')).toBeNull();
    expect(topic_to_open_automatically(initial_topic_pages('w1'), null, 'a')).toBeNull();
    expect(topic_to_open_automatically(run([{ type: 'first-page-loaded', page: page([]) }]), null, null)).toBeNull();
  });
});
