import { useCallback, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { CLICK_SUPPRESS_PX, decide_axis, drag_opacity, release_swipe, SNAP_BACK_MS, type Axis } from './viewerGestures';

type Gesture = { pointerId: number; startX: number; startY: number; axis: Axis; maxDx: number; maxDy: number; dx: number; dy: number };

type Options = {
  isZoomed: boolean;
  isNarrow: boolean;
  viewport: { width: number; height: number };
  onClose(): void;
  onPrevious?: () => void;
  onNext?: () => void;
};

/** Swipe down to close (narrow layout) and sideways to navigate, only while not zoomed. */
export function useViewerSwipe({ isZoomed, isNarrow, viewport, onClose, onPrevious, onNext }: Options) {
  const gesture = useRef<Gesture | null>(null);
  const suppressClick = useRef(false);
  const [offsetY, setOffsetY] = useState(0);
  const [isSnappingBack, setSnappingBack] = useState(false);

  const handlePointerDown = useCallback(
    (event: ReactPointerEvent<HTMLElement>) => {
      if (isZoomed) return;
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      if ((event.target as HTMLElement).closest('button')) return;
      gesture.current = { pointerId: event.pointerId, startX: event.clientX, startY: event.clientY, axis: 'undecided', maxDx: 0, maxDy: 0, dx: 0, dy: 0 };
    },
    [isZoomed],
  );

  const handlePointerMove = useCallback(
    (event: ReactPointerEvent<HTMLElement>) => {
      const current = gesture.current;
      if (!current || current.pointerId !== event.pointerId) return;
      current.dx = event.clientX - current.startX;
      current.dy = event.clientY - current.startY;
      current.maxDx = Math.max(current.maxDx, Math.abs(current.dx));
      current.maxDy = Math.max(current.maxDy, Math.abs(current.dy));
      if (current.axis === 'undecided') current.axis = decide_axis(current.dx, current.dy);
      if (current.axis === 'vertical' && isNarrow) setOffsetY(current.dy);
    },
    [isNarrow],
  );

  const finish = useCallback(
    (event: ReactPointerEvent<HTMLElement>, isCancelled: boolean) => {
      const current = gesture.current;
      if (!current || current.pointerId !== event.pointerId) return;
      gesture.current = null;
      const moved = Math.max(current.maxDx, current.maxDy) > CLICK_SUPPRESS_PX;
      if (moved) suppressClick.current = true;
      const outcome = isCancelled
        ? 'spring-back'
        : release_swipe(current.axis, current.dx, current.dy, viewport, { previous: !!onPrevious, next: !!onNext }, isNarrow);
      if (outcome === 'close') onClose();
      else if (outcome === 'previous') onPrevious?.();
      else if (outcome === 'next') onNext?.();
      if (current.axis === 'vertical' && isNarrow && outcome !== 'close') {
        setSnappingBack(true);
        setOffsetY(0);
        window.setTimeout(() => setSnappingBack(false), SNAP_BACK_MS);
      }
    },
    [isNarrow, viewport, onClose, onPrevious, onNext],
  );

  /** True once for the click that ends a drag. */
  const takeSuppressedClick = useCallback(() => {
    const suppressed = suppressClick.current;
    suppressClick.current = false;
    return suppressed;
  }, []);

  return {
    offsetY,
    opacity: offsetY === 0 ? 1 : drag_opacity(offsetY, viewport.height),
    isSnappingBack,
    takeSuppressedClick,
    handlers: {
      onPointerDown: handlePointerDown,
      onPointerMove: handlePointerMove,
      onPointerUp: (event: ReactPointerEvent<HTMLElement>) => finish(event, false),
      onPointerCancel: (event: ReactPointerEvent<HTMLElement>) => finish(event, true),
    },
  };
}
