import { describe, expect, it } from 'vitest';
import { item_window } from './windowing';

const tens = () => 10;

describe('the drawn window of a long list', () => {
  it.each([
    // count, scroll, view, margin, keep → start, end, before, after (items 10 high, 2 apart)
    ['nothing to draw', 0, 0, 50, 0, -1, { start: 0, end: 0, before: 0, after: 0 }],
    ['the top of a long list', 100, 0, 30, 0, -1, { start: 0, end: 3, before: 0, after: 1162 }],
    ['the middle, with a margin', 100, 240, 30, 12, -1, { start: 19, end: 24, before: 226, after: 910 }],
    ['scrolled past the end', 10, 500, 30, 0, -1, { start: 9, end: 10, before: 106, after: 0 }],
    ['a short list all in view', 3, 0, 500, 0, -1, { start: 0, end: 3, before: 0, after: 0 }],
    ['the dragged item far above', 100, 240, 30, 0, 2, { start: 2, end: 23, before: 22, after: 922 }],
    ['the dragged item far below', 100, 0, 30, 0, 50, { start: 0, end: 51, before: 0, after: 586 }],
  ])('%s', (_, count, scroll, view, margin, keep, expected) => {
    expect(item_window(count as number, tens, 2, scroll as number, view as number, margin as number, keep as number)).toEqual(expected);
  });

  it('keeps the drawn items where they would stand without the window', () => {
    const sizes = [30, 80, 10, 55, 20, 90, 40];
    const gap = 8;
    const natural = sizes.reduce<number[]>((tops, _, i) => [...tops, i === 0 ? 0 : tops[i - 1] + sizes[i - 1] + gap], []);
    const total = natural[sizes.length - 1] + sizes[sizes.length - 1];
    for (let scroll = 0; scroll < total; scroll += 7) {
      const window = item_window(sizes.length, (i) => sizes[i], gap, scroll, 60, 0);
      const firstTop = window.start > 0 ? window.before + gap : 0;
      expect(firstTop).toBe(natural[window.start]);
      const drawn = sizes.slice(window.start, window.end).reduce((sum, size) => sum + size + gap, -gap);
      const whole = firstTop + drawn + (window.end < sizes.length ? gap + window.after : 0);
      expect(whole).toBe(total);
    }
  });
});
