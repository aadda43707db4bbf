import { describe, expect, it } from 'vitest';
import { read_pane_width } from '../core';
import { are_rows_compact, dragged_rail_width, is_rail_shown, RIGHT_RAIL_PANE } from './railLayout';

function storage_with(value: string | null): Storage {
  const map = new Map<string, string>(value === null ? [] : [[RIGHT_RAIL_PANE.key, value]]);
  return { getItem: (key: string) => map.get(key) ?? null } as Storage;
}

describe('the right rail', () => {
  it.each([
    ['a 1,100 px pane', false, 1_100, 400, true],
    ['a 1,099 px pane', false, 1_099, 400, false],
    ['a shown rail narrowed to 880 px', true, 880, 400, true],
    ['a shown rail narrowed to 879 px', true, 879, 400, false],
    // a wide stored rail appears only where it will stay
    ['a 700 px rail in a 1,150 px pane', false, 1_150, 700, false],
    ['a 700 px rail in a 1,180 px pane', false, 1_180, 700, true],
    ['the narrow layout', true, 2_000, 400, false],
  ])('%s: shown %s', (name, wasShown, pane, rail, shown) => {
    expect(is_rail_shown(wasShown, pane, rail, name === 'the narrow layout')).toBe(shown);
  });

  it('never flickers between two measurements of one width', () => {
    for (const rail of [400, 550, 620, 700, 750]) {
      for (let pane = 900; pane <= 1_400; pane += 10) {
        const once = is_rail_shown(false, pane, rail, false);
        expect(is_rail_shown(once, pane, rail, false)).toBe(once);
      }
    }
  });

  it.each([
    [null, 400],
    ['not a number', 400],
    ['90', 400],
    ['9000', 750],
    ['512', 512],
  ])('a stored width of %s reads as %i', (stored, width) => {
    expect(read_pane_width(RIGHT_RAIL_PANE, storage_with(stored))).toBe(width);
  });

  it.each([
    [500, 1_000, 900, 600],
    [500, 1_000, 1_200, 400],
    [500, 1_000, 500, 750],
  ])('dragging a %i px rail from x=%i to x=%i makes it %i px', (start, from, to, width) => {
    expect(dragged_rail_width(start, from, to)).toBe(width);
  });
});

describe('compact rows', () => {
  it.each([
    [false, 1_150, true],
    [false, 1_149, false],
    [true, 1_500, false],
  ])('narrow %s, main column %i px: compact %s', (isNarrow, width, compact) => {
    expect(are_rows_compact(isNarrow, width)).toBe(compact);
  });
});
