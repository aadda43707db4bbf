import { describe, expect, it } from 'vitest';
import { contacts_reducer, initial_contacts_state, merge_incoming, read_contact, unread_total } from './contactsState';

describe('merge_incoming', () => {
  it('keeps one request per sender, the later one winning, sorted by user name', () => {
    const merged = merge_incoming(
      [
        { from_id: 'u-b', username: 'boris' },
        { from_id: 'u-a', username: 'anna' },
      ],
      [
        { from_id: 'u-b', username: 'bob' },
        { from_id: 'u-c', username: 'Вера' },
        { from_id: 'u-d', username: 'ada' },
      ],
    );
    expect(merged).toEqual([
      { from_id: 'u-d', username: 'ada' },
      { from_id: 'u-a', username: 'anna' },
      { from_id: 'u-b', username: 'bob' },
      { from_id: 'u-c', username: 'Вера' },
    ]);
  });

  it.each([
    ['null', null],
    ['a text', 'u-x'],
    ['no sender', { username: 'x' }],
    ['an empty sender', { from_id: '', username: 'x' }],
    ['a numeric sender', { from_id: 7, username: 'x' }],
    ['a nested sender', { from_id: { $ne: null }, username: 'x' }],
  ])('drops an entry with %s', (_name, entry) => {
    expect(merge_incoming([], [entry])).toEqual([]);
  });

  it('keeps a request whose user name is missing or not text, as an empty name', () => {
    expect(merge_incoming([], [{ from_id: 'u-x', username: ['<b>'] }])).toEqual([{ from_id: 'u-x', username: '' }]);
  });
});

describe('read_contact', () => {
  it('keeps the record as received, markup and all, and needs a user id', () => {
    const record = { user_id: 'u-1', username: '<img src=x onerror=alert(1)>', last_seen: null, extra: { deep: [1] } };
    expect(read_contact(record)).toEqual(record);
    expect(read_contact({ username: 'x' })).toBeNull();
    expect(read_contact([{ user_id: 'u' }])).toBeNull();
    expect(read_contact({ user_id: 'u-2', username: 5 })).toEqual({ user_id: 'u-2', username: '' });
  });
});

describe('contacts_reducer', () => {
  it('sets presence, empties it on reset-presence and everything on reset', () => {
    let state = contacts_reducer(initial_contacts_state(), { type: 'set-presence', userId: 'u-1', status: 'online' });
    state = contacts_reducer(state, { type: 'merge-incoming', requests: [{ from_id: 'u-2', username: 'boris' }] });
    state = contacts_reducer(state, { type: 'set-unread-counts', counts: new Map([['u-1', 2]]) });
    expect(state.presenceByUserId).toEqual({ 'u-1': 'online' });
    expect(contacts_reducer(state, { type: 'reset-presence' }).presenceByUserId).toEqual({});
    expect(contacts_reducer(state, { type: 'remove-incoming', userId: 'u-2' }).incoming).toEqual([]);
    const reset = contacts_reducer(state, { type: 'reset' });
    expect(reset).toEqual(initial_contacts_state());
  });

  it('keeps the same state when presence does not change, so readers do not redraw', () => {
    const state = contacts_reducer(initial_contacts_state(), { type: 'set-presence', userId: 'u-1', status: 'idle' });
    expect(contacts_reducer(state, { type: 'set-presence', userId: 'u-1', status: 'idle' })).toBe(state);
  });
});

describe('unread_total', () => {
  it('sums the counts, 0 when there are none', () => {
    expect(unread_total(new Map())).toBe(0);
    expect(unread_total(new Map([['u-1', 2], ['u-2', 5]]))).toBe(7);
  });
});
