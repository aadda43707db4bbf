import { describe, expect, it } from 'vitest';
import { clamp_width, parse_stored_width, read_pane_width, SIDEBAR_PANE, TOPIC_RAIL_PANE, write_pane_width } from './paneWidths';

describe('pane widths', () => {
  it.each([
    ['1000', SIDEBAR_PANE, 750],
    ['abc', SIDEBAR_PANE, 220],
    [null, SIDEBAR_PANE, 220],
    ['300', SIDEBAR_PANE, 300],
    ['10', SIDEBAR_PANE, 220],
    ['12.5', TOPIC_RAIL_PANE, 320],
    ['', TOPIC_RAIL_PANE, 320],
    ['79', TOPIC_RAIL_PANE, 80],
    ['500', TOPIC_RAIL_PANE, 416],
    // What another build, an extension or a hand in the dev tools may have left there.
    ['NaN', TOPIC_RAIL_PANE, 320],
    ['Infinity', TOPIC_RAIL_PANE, 320],
    ['-50', TOPIC_RAIL_PANE, 80],
    ['-0', TOPIC_RAIL_PANE, 80],
    ['99999999999999999999999', TOPIC_RAIL_PANE, 416],
    ['1e3', TOPIC_RAIL_PANE, 320],
    ['0x100', TOPIC_RAIL_PANE, 320],
    ['200px', TOPIC_RAIL_PANE, 320],
    ['"200"', TOPIC_RAIL_PANE, 320],
    [' 150 ', TOPIC_RAIL_PANE, 150],
    ['183', TOPIC_RAIL_PANE, 183],
  ])('stored %j for %s reads as %i', (raw, spec, width) => {
    expect(parse_stored_width(raw, spec)).toBe(width);
  });

  it.each([
    [183.4, 183],
    [183.5, 184],
    [-1, 80],
    [Infinity, 416],
    [-Infinity, 80],
    [NaN, 320],
  ])('clamps a dragged rail width of %d to %i', (dragged, width) => {
    expect(clamp_width(dragged, TOPIC_RAIL_PANE)).toBe(width);
  });

  it('falls back to the default and saves nothing when storage throws', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    } as unknown as Storage;
    expect(read_pane_width(SIDEBAR_PANE, broken)).toBe(220);
    expect(() => write_pane_width(SIDEBAR_PANE, 400, broken)).not.toThrow();
  });

  it('stores a clamped decimal integer', () => {
    const saved = new Map<string, string>();
    const storage = { setItem: (k: string, v: string) => saved.set(k, v) } as unknown as Storage;
    write_pane_width(SIDEBAR_PANE, 9999, storage);
    expect(saved.get('quen_sidebar_width_px')).toBe('750');
  });
});

