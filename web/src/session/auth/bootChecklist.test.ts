import { describe, expect, it } from 'vitest';
import { boot_reducer, initial_boot_state, type BootState } from './bootChecklist';

describe('boot checklist', () => {
  it('starts visible with the five items in order, the first active and the rest pending', () => {
    const state = initial_boot_state();
    expect(state.visible).toBe(true);
    expect(state.items.map((i) => [i.key, i.label, i.state])).toEqual([
      ['sodium', 'libsodium', 'active'],
      ['vault', 'key vault', 'pending'],
      ['format', 'kvrt tables', 'pending'],
      ['relay', 'relay', 'pending'],
      ['auth', 'challenge auth', 'pending'],
    ]);
  });

  it('updates one item and leaves the others untouched', () => {
    const start = initial_boot_state();
    const next = boot_reducer(start, { type: 'boot-update', key: 'vault', state: 'done', detail: 'session @ann' });
    expect(next.items[1]).toMatchObject({ key: 'vault', state: 'done', detail: 'session @ann' });
    expect(next.items[0]).toBe(start.items[0]);
    expect(next.items[2]).toBe(start.items[2]);
  });

  it('returns the same state for an update that changes nothing, so subscribers do not re-render', () => {
    const start = boot_reducer(initial_boot_state(), { type: 'boot-update', key: 'relay', state: 'done', detail: 'x' });
    expect(boot_reducer(start, { type: 'boot-update', key: 'relay', state: 'done', detail: 'x' })).toBe(start);
  });

  it('hides on boot-hide and on session-reset but keeps the items; boot-reset brings back the start', () => {
    let state: BootState = boot_reducer(initial_boot_state(), {
      type: 'boot-update',
      key: 'auth',
      state: 'error',
      detail: 'boom',
    });
    const hidden = boot_reducer(state, { type: 'session-reset' });
    expect(hidden.visible).toBe(false);
    expect(hidden.items).toBe(state.items);
    expect(boot_reducer(state, { type: 'boot-hide' }).items).toBe(state.items);
    state = boot_reducer(hidden, { type: 'boot-reset' });
    expect(state).toEqual(initial_boot_state());
  });
});
