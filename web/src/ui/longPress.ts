// A touch held still opens the pin menu; a right click opens it at once. The touch's own end
// after a long press is swallowed, so the row is not also opened.
import { useCallback, useEffect, useRef, type MouseEvent, type TouchEvent } from 'react';

export const LONG_PRESS_MS = 500;
export const LONG_PRESS_SLOP_PX = 10;

export type Point = { x: number; y: number };

/** The touch bookkeeping without the DOM: start, move, end, and the timer that fires. */
export class LongPressTracker {
  private start: Point | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private fired = false;

  constructor(private readonly onLongPress: (at: Point) => void) {}

  touchStart(at: Point): void {
    this.cancel();
    this.start = at;
    this.fired = false;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.fired = true;
      this.onLongPress(at);
    }, LONG_PRESS_MS);
  }

  touchMove(at: Point): void {
    if (!this.start || !this.timer) return;
    if (Math.hypot(at.x - this.start.x, at.y - this.start.y) > LONG_PRESS_SLOP_PX) this.cancel();
  }

  /** Whether the end belongs to a long press and must not act as a tap. */
  touchEnd(): boolean {
    const fired = this.fired;
    this.cancel();
    this.fired = false;
    return fired;
  }

  cancel(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.start = null;
  }
}

/** Handlers for a row; `onMenu` null suppresses the platform's menu and opens none (wide layout). */
export function useLongPress(onMenu: ((at: Point) => void) | null) {
  const menuRef = useRef(onMenu);
  menuRef.current = onMenu;
  const tracker = useRef<LongPressTracker | null>(null);
  tracker.current ??= new LongPressTracker((at) => menuRef.current?.(at));
  useEffect(() => () => tracker.current?.cancel(), []);

  const point = (event: TouchEvent): Point => ({ x: event.touches[0]?.clientX ?? 0, y: event.touches[0]?.clientY ?? 0 });
  return {
    onTouchStart: useCallback((event: TouchEvent) => {
      if (menuRef.current) tracker.current!.touchStart(point(event));
    }, []),
    onTouchMove: useCallback((event: TouchEvent) => tracker.current!.touchMove(point(event)), []),
    onTouchEnd: useCallback((event: TouchEvent) => {
      if (tracker.current!.touchEnd() && event.cancelable) event.preventDefault();
    }, []),
    onContextMenu: useCallback((event: MouseEvent) => {
      event.preventDefault();
      menuRef.current?.({ x: event.clientX, y: event.clientY });
    }, []),
  };
}

/** Keeps a menu of the given size inside the viewport with a 4 px margin. */
export function clamp_menu_position(at: Point, size: { width: number; height: number }, viewport: { width: number; height: number }): Point {
  const margin = 4;
  const x = Math.max(margin, Math.min(at.x, viewport.width - size.width - margin));
  const y = Math.max(margin, Math.min(at.y, viewport.height - size.height - margin));
  return { x, y };
}
