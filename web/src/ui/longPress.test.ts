import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clamp_menu_position, LongPressTracker } from './longPress';

describe('long press', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    ['held still for 500 ms', { x: 3, y: 4 }, 500, true],
    ['held for 499 ms', { x: 0, y: 0 }, 499, false],
    ['drifting 10 px', { x: 6, y: 8 }, 500, true],
    ['drifting 11 px', { x: 11, y: 0 }, 500, false],
  ])('%s opens the menu: %s', (_name, drift, held, opens) => {
    const onLongPress = vi.fn();
    const tracker = new LongPressTracker(onLongPress);
    tracker.touchStart({ x: 100, y: 100 });
    tracker.touchMove({ x: 100 + drift.x, y: 100 + drift.y });
    vi.advanceTimersByTime(held);
    expect(onLongPress).toHaveBeenCalledTimes(opens ? 1 : 0);
    if (opens) expect(onLongPress).toHaveBeenCalledWith({ x: 100, y: 100 });
    // the end of a long press is swallowed; a short tap's end is not
    expect(tracker.touchEnd()).toBe(opens);
  });
});

describe('the pin menu inside the viewport', () => {
  it.each([
    [{ x: 10, y: 10 }, { x: 10, y: 10 }],
    [{ x: 390, y: 790 }, { x: 276, y: 736 }],
    [{ x: -5, y: -5 }, { x: 4, y: 4 }],
  ])('at %j it opens at %j', (at, expected) => {
    expect(clamp_menu_position(at, { width: 120, height: 60 }, { width: 400, height: 800 })).toEqual(expected);
  });
});
