import { describe, expect, it } from 'vitest';
import { topic } from '../testTopics';
import { automatic_topic } from './automaticTopic';

const topics = [topic('general'), topic('plans'), topic('news')];
const loaded = { topics, loaded: true, loading: false, refreshing: false };

describe('the topic the desktop rail opens by itself', () => {
  it.each([
    ['nothing open, nothing remembered: the first listed', loaded, null, null, 'general'],
    ['nothing open: the remembered topic', loaded, null, 'plans', 'plans'],
    ['a remembered topic that is no longer listed: the first listed', loaded, null, 'gone', 'general'],
    ['a listed topic is open: nothing', loaded, 'news', 'plans', null],
    ['a topic just created and open before the list holds it: nothing', loaded, 'new', 'plans', null],
    ['before the first page: nothing', { ...loaded, loaded: false }, null, 'plans', null],
    ['while the first page loads: nothing', { ...loaded, loading: true }, null, null, null],
    ['an empty workspace: nothing', { ...loaded, topics: [] }, null, null, null],
  ])('%s', (_name, list, selected, remembered, expected) => {
    expect(automatic_topic(list, selected, remembered)).toBe(expected);
  });
});
