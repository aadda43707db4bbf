// The strip on a pane's right edge that the pointer drags to set the pane's width. Every
// resizable pane uses this one handle, so they all feel the same and store alike.
import { useCallback, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import './PaneResizeHandle.css';

type Props = {
  /** The pane's own class for the handle, beside the shared one. */
  className: string;
  label: string;
  width: number;
  /** Receives the dragged width unclamped; the pane's setter applies its limits and stores it. */
  onResize: (width: number) => void;
};

/**
 * The width follows the pointer's travel since the press, not its position, so the pane does not
 * jump when the press lands off the exact edge. Capturing the pointer keeps the drag going when it
 * leaves the narrow strip, which it does at once on any fast move.
 */
export function usePaneResize(width: number, onResize: (width: number) => void) {
  const start = useRef<{ x: number; width: number } | null>(null);
  const onPointerDown = useCallback(
    (event: ReactPointerEvent<HTMLElement>) => {
      start.current = { x: event.clientX, width };
      event.currentTarget.setPointerCapture?.(event.pointerId);
    },
    [width],
  );
  const onPointerMove = useCallback(
    (event: ReactPointerEvent<HTMLElement>) => {
      if (!start.current) return;
      onResize(start.current.width + (event.clientX - start.current.x));
    },
    [onResize],
  );
  const onPointerUp = useCallback(() => {
    start.current = null;
  }, []);
  return { onPointerDown, onPointerMove, onPointerUp, onPointerCancel: onPointerUp };
}

export function PaneResizeHandle({ className, label, width, onResize }: Props) {
  const handlers = usePaneResize(width, onResize);
  return <button type="button" className={`pane-resize-handle ${className}`} aria-label={label} {...handlers} />;
}
