import { describe, expect, it } from 'vitest';
import { decide_axis, fitted_size, hits_contained_picture, release_swipe, wheel_navigation } from './viewerGestures';

const phone = { width: 400, height: 720 };
const both = { previous: true, next: true };

describe('viewer gestures', () => {
  it.each([
    [5, 7, 'undecided'],
    [3, 9, 'vertical'],
    [9, 9, 'vertical'],
    [10, -4, 'horizontal'],
  ])('moving (%i, %i) decides %s', (dx, dy, axis) => {
    expect(decide_axis(dx, dy)).toBe(axis);
  });

  it.each([
    [50, 'spring-back'],
    [110, 'close'],
    [-110, 'close'],
  ])('a vertical drag of %i px on a 720 px phone screen gives %s', (dy, outcome) => {
    expect(release_swipe('vertical', 0, dy, phone, both, true)).toBe(outcome);
  });

  it('closes nothing by vertical drags on the wide layout', () => {
    expect(release_swipe('vertical', 0, 300, { width: 1200, height: 800 }, both, false)).toBe('none');
  });

  it.each([
    [60, both, 'previous'],
    [-60, both, 'next'],
    [40, both, 'none'],
    [60, { previous: false, next: true }, 'none'],
  ])('a horizontal drag of %i px navigates to %s', (dx, nav, outcome) => {
    expect(release_swipe('horizontal', dx, 0, phone, nav, true)).toBe(outcome);
  });

  it('moves one picture for two wheel ticks 100 ms apart', () => {
    let blockedUntil = 0;
    const moves = [0, 100].map((at) => {
      const move = wheel_navigation(0, 60, at, blockedUntil);
      if (move) blockedUntil = at + 260;
      return move;
    });
    expect(moves).toEqual(['next', null]);
    expect(wheel_navigation(-40, 10, 400, blockedUntil)).toBe('previous');
    expect(wheel_navigation(0, 20, 400, blockedUntil)).toBeNull();
  });

  it('fits a picture into the viewport less its margins without enlarging it', () => {
    expect(fitted_size({ width: 4000, height: 2000 }, { width: 1232, height: 800 })).toEqual({ width: 1200, height: 600 });
    expect(fitted_size({ width: 300, height: 200 }, { width: 1232, height: 800 })).toEqual({ width: 300, height: 200 });
    expect(fitted_size(null, { width: 100, height: 100 })).toEqual({ width: 120, height: 120 });
  });

  it('tells clicks on the drawn picture from clicks on its letterbox', () => {
    const box = { left: 0, top: 0, width: 400, height: 400 };
    const wide = { width: 800, height: 400 };
    expect(hits_contained_picture({ x: 200, y: 200 }, box, wide)).toBe(true);
    expect(hits_contained_picture({ x: 200, y: 50 }, box, wide)).toBe(false);
  });
});
