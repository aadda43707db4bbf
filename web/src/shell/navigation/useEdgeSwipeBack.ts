import { useEffect } from 'react';
import { EDGE_SWIPE_BLOCKERS, edge_swipe_fires, move_edge_swipe, start_edge_swipe, type EdgeSwipe } from './edgeSwipe';

/** While enabled, a completed swipe from the left edge calls `onBack`. */
export function useEdgeSwipeBack(isEnabled: boolean, onBack: () => void): void {
  useEffect(() => {
    if (!isEnabled) return undefined;
    let swipe: EdgeSwipe | null = null;
    const handleStart = (event: TouchEvent) => {
      swipe = null;
      if (event.touches.length !== 1) return;
      const target = event.target;
      if (target instanceof Element && target.closest(EDGE_SWIPE_BLOCKERS)) return;
      const touch = event.touches[0];
      swipe = start_edge_swipe(touch.clientX, touch.clientY, window.innerWidth);
    };
    const handleMove = (event: TouchEvent) => {
      if (!swipe || event.touches.length !== 1) return;
      const touch = event.touches[0];
      const next = move_edge_swipe(swipe, touch.clientX, touch.clientY);
      swipe = next.swipe;
      if (next.preventScroll && event.cancelable) event.preventDefault();
    };
    const handleEnd = () => {
      const fires = edge_swipe_fires(swipe);
      swipe = null;
      if (fires) onBack();
    };
    const handleCancel = () => {
      swipe = null;
    };
    window.addEventListener('touchstart', handleStart, { passive: true });
    window.addEventListener('touchmove', handleMove, { passive: false });
    window.addEventListener('touchend', handleEnd);
    window.addEventListener('touchcancel', handleCancel);
    return () => {
      window.removeEventListener('touchstart', handleStart);
      window.removeEventListener('touchmove', handleMove);
      window.removeEventListener('touchend', handleEnd);
      window.removeEventListener('touchcancel', handleCancel);
    };
  }, [isEnabled, onBack]);
}
