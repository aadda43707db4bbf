// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../../session';
import { topic as t } from '../testTopics';
import {
  apply_topic_page_modes,
  change_topic_notify_mode,
  clear_server_notify_modes,
  on_topic_notify_prefs_changed,
  read_topic_notify_prefs,
  set_topic_notify_mode,
  topic_notify_mode,
  TOPIC_NOTIFY_PREFS_KEY,
} from './notifyModes';

let events = 0;
let stop: () => void;

beforeEach(() => {
  localStorage.clear();
  clear_server_notify_modes();
  events = 0;
  stop = on_topic_notify_prefs_changed(() => (events += 1));
});
afterEach(() => {
  stop();
  vi.unstubAllGlobals();
});

describe('the effective notification mode', () => {
  it('is loud by default', () => {
    expect(topic_notify_mode('w', 't')).toBe('all');
  });

  it('lets a local "none" silence a topic the server has as "all", until the next page says "all"', () => {
    set_topic_notify_mode('w', 't', 'none');
    expect(topic_notify_mode('w', 't')).toBe('none');
    apply_topic_page_modes('w', [t('t', 0, { notify_mode: 'all' })]);
    expect(topic_notify_mode('w', 't')).toBe('all');
    expect(read_topic_notify_prefs()).toEqual({});
  });

  it('takes the server mode over a different local one', () => {
    localStorage.setItem(TOPIC_NOTIFY_PREFS_KEY, JSON.stringify({ 'w:t': 'none' }));
    apply_topic_page_modes('w', [t('t', 0, { notify_mode: 'mentions' })]);
    expect(topic_notify_mode('w', 't')).toBe('mentions');
    expect(read_topic_notify_prefs()).toEqual({ 'w:t': 'mentions' });
  });

  it('writes the local map and tells listeners only when a page changes it', () => {
    apply_topic_page_modes('w', [t('a', 0, { notify_mode: 'none' })]);
    apply_topic_page_modes('w', [t('a', 0, { notify_mode: 'none' })]);
    expect(events).toBe(1);
  });

  it.each(['[1,2]', '"none"', '{"w:t":"loud","w:u":"none","__proto__":"none"}', 'not json'])('reads the stored %s defensively', (stored) => {
    localStorage.setItem(TOPIC_NOTIFY_PREFS_KEY, stored);
    expect(topic_notify_mode('w', 't')).toBe('all');
  });
});

describe('changing the own mode', () => {
  it('stores the mode in both maps only after the server accepted it', async () => {
    localStorage.setItem(TOKEN_KEY, 'token');
    vi.stubGlobal(
      'fetch',
      vi
        .fn()
        .mockResolvedValueOnce(new Response(JSON.stringify({ error: 'NOT_FOUND' }), { status: 404 }))
        .mockResolvedValueOnce(new Response(JSON.stringify({ topic: { id: 't', name: 'n', notify_mode: 'mentions' } }), { status: 200 })),
    );
    await expect(change_topic_notify_mode('w', 't', 'mentions')).rejects.toThrow('Нет доступа.');
    expect([topic_notify_mode('w', 't'), events]).toEqual(['all', 0]);
    await change_topic_notify_mode('w', 't', 'mentions');
    expect([topic_notify_mode('w', 't'), read_topic_notify_prefs()['w:t'], events]).toEqual(['mentions', 'mentions', 1]);
  });
});
