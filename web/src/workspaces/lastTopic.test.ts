// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { forget_last_topic, LAST_TOPIC_KEY, read_last_topic, remember_last_topic } from './lastTopic';

beforeEach(() => localStorage.clear());

describe('the remembered topic of a workspace', () => {
  it('is stored per workspace', () => {
    remember_last_topic('w1', 't1');
    remember_last_topic('w2', 't2');
    remember_last_topic('w1', 't3');
    expect([read_last_topic('w1'), read_last_topic('w2'), read_last_topic('w3')]).toEqual(['t3', 't2', null]);
  });

  it('forgets a deleted topic, and only while it is the one remembered', () => {
    remember_last_topic('w1', 't1');
    remember_last_topic('w2', 't2');
    forget_last_topic('w1', 't1');
    forget_last_topic('w2', 'other');
    expect([read_last_topic('w1'), read_last_topic('w2')]).toEqual([null, 't2']);
  });

  it.each([
    ['not an object', '["w1"]', null],
    ['not JSON', '{w1:', null],
    ['an empty id', '{"w1":""}', null],
    ['a number', '{"w1":5}', null],
  ])('counts a stored map that is %s as empty', (_name, stored, expected) => {
    localStorage.setItem(LAST_TOPIC_KEY, stored);
    expect(read_last_topic('w1')).toBe(expected);
    remember_last_topic('w2', 't');
    expect(read_last_topic('w2')).toBe('t');
  });

  it('treats "__proto__" as a plain workspace id', () => {
    remember_last_topic('__proto__', 't');
    expect(read_last_topic('__proto__')).toBe('t');
    expect(({} as Record<string, unknown>).t).toBeUndefined();
  });

  it('ignores a storage that refuses writes', () => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    try {
      expect(() => remember_last_topic('w1', 't1')).not.toThrow();
    } finally {
      Storage.prototype.setItem = setItem;
    }
  });
});
