import { describe, expect, it } from 'vitest';
import { ordered_pinned_ids, pinned_bar_target } from './pinnedBar';

// Loaded messages oldest first: a, b, c, d, e; "x" and "y" are pinned but not loaded.
const positions = new Map(['a', 'b', 'c', 'd', 'e'].map((id, i) => [id, i]));
const positionOf = (id: string) => positions.get(id);
const isLoaded = (id: string) => positions.has(id);

describe('the pinned bar of a topic', () => {
  it('orders pins by their messages, those not loaded first', () => {
    expect(ordered_pinned_ids(['d', 'x', 'a', 'e', 'y'], positionOf)).toEqual(['x', 'y', 'a', 'd', 'e']);
  });

  it.each<[string, string[], string | null, string | null]>([
    ['starts at the newest loaded pin', ['x', 'a', 'c', 'e'], null, 'e'],
    ['walks one loaded pin older per tap', ['x', 'a', 'c', 'e'], 'e', 'c'],
    ['skips pins that are not loaded', ['x', 'a', 'c', 'e'], 'c', 'a'],
    ['wraps from the oldest to the newest', ['x', 'a', 'c', 'e'], 'a', 'e'],
    ['keeps the cursor when no other pin is loaded', ['x', 'c'], 'c', 'c'],
    ['starts afresh when the cursor is no longer pinned', ['a', 'c'], 'e', 'c'],
    ['offers the newest pin when none is loaded', ['x', 'y'], null, 'y'],
    ['shows nothing without pins', [], null, null],
  ])('%s', (_name, ordered, cursor, expected) => {
    expect(pinned_bar_target(ordered, isLoaded, cursor)).toBe(expected);
  });

  it('cycles through every loaded pin and back', () => {
    const ordered = ['x', 'a', 'c', 'e'];
    const seen: Array<string | null> = [];
    let cursor: string | null = null;
    for (let tap = 0; tap < 4; tap += 1) {
      cursor = pinned_bar_target(ordered, isLoaded, cursor);
      seen.push(cursor);
    }
    expect(seen).toEqual(['e', 'c', 'a', 'e']);
  });
});
