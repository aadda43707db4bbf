import { useCallback, useEffect, useRef, useState, type TouchEvent } from 'react';

const DECIDE_PX = 12;
const MAX_SHIFT_PX = 60;
const REPLY_PX = 40;

export type SwipeDirection = 'left' | 'right';

/** How far a horizontal finger movement shifts the bubble: toward the middle only, at most 60 px. */
export function swipe_shift(dx: number, direction: SwipeDirection): number {
  const toward = direction === 'left' ? -dx : dx;
  return Math.max(0, Math.min(MAX_SHIFT_PX, toward));
}

/** Vertical once the finger has moved 12 px and |dy| × 1.15 ≥ |dx|. */
export function is_vertical_swipe(dx: number, dy: number): boolean {
  return Math.abs(dy) * 1.15 >= Math.abs(dx);
}

/** Swipe a bubble toward the middle to reply (narrow layout, touch). Own messages move left. */
export function useSwipeToReply(isEnabled: boolean, direction: SwipeDirection, onReply: () => void) {
  const start = useRef<{ x: number; y: number; axis: 'undecided' | 'horizontal' | 'vertical' } | null>(null);
  const pending = useRef(0);
  const frame = useRef(0);
  const [shift, setShift] = useState(0);
  const endedSwipe = useRef(false);

  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  const onTouchStart = useCallback(
    (event: TouchEvent) => {
      if (!isEnabled || event.touches.length !== 1) return;
      start.current = { x: event.touches[0].clientX, y: event.touches[0].clientY, axis: 'undecided' };
    },
    [isEnabled],
  );

  const onTouchMove = useCallback(
    (event: TouchEvent) => {
      const current = start.current;
      if (!current) return;
      const dx = event.touches[0].clientX - current.x;
      const dy = event.touches[0].clientY - current.y;
      if (current.axis === 'undecided') {
        if (Math.max(Math.abs(dx), Math.abs(dy)) < DECIDE_PX) return;
        current.axis = is_vertical_swipe(dx, dy) ? 'vertical' : 'horizontal';
      }
      if (current.axis !== 'horizontal') return;
      pending.current = swipe_shift(dx, direction);
      cancelAnimationFrame(frame.current);
      frame.current = requestAnimationFrame(() => setShift(pending.current));
    },
    [direction],
  );

  const onTouchEnd = useCallback(() => {
    const current = start.current;
    start.current = null;
    if (!current || current.axis !== 'horizontal') return;
    endedSwipe.current = true;
    cancelAnimationFrame(frame.current);
    if (pending.current > REPLY_PX) onReply();
    pending.current = 0;
    setShift(0);
  }, [onReply]);

  /** True once for the click that ends a swipe. */
  const takeEndedSwipe = useCallback(() => {
    const ended = endedSwipe.current;
    endedSwipe.current = false;
    return ended;
  }, []);

  return {
    offset: direction === 'left' ? -shift : shift,
    isSwiping: shift > 0,
    takeEndedSwipe,
    handlers: { onTouchStart, onTouchMove, onTouchEnd, onTouchCancel: onTouchEnd },
  };
}
