// Pull-to-refresh on the list root of phones: a progress bar and a label on top of the page,
// the page shifted down while pulling, a reload when the pull went far enough.
import { useEffect } from 'react';
import { SCROLLED_ABOVE_PX, PULL_START_MAX_Y, pull_frame, pull_reloads } from './pullToRefresh';

function is_scrolled(element: Element | null | undefined): boolean {
  return !!element && element.scrollTop > SCROLLED_ABOVE_PX;
}

/** The touched element or an ancestor is a vertical scroller with overflow that is scrolled. */
function chain_is_scrolled(start: EventTarget | null): boolean {
  let element = start instanceof Element ? start : null;
  while (element && element !== document.documentElement) {
    const overflow = getComputedStyle(element).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && element.scrollHeight - element.clientHeight > 1 && is_scrolled(element)) return true;
    element = element.parentElement;
  }
  return is_scrolled(document.scrollingElement);
}

function decorations() {
  const bar = document.createElement('div');
  bar.className = 'pull-refresh__bar';
  Object.assign(bar.style, {
    position: 'fixed', top: '0', left: '0', right: '0', height: '3px', transform: 'scaleX(0)', transformOrigin: 'left',
    background: 'linear-gradient(90deg, #4a9eff, #7ecbff)', transition: 'transform 0.12s ease', pointerEvents: 'none', zIndex: '2147483646',
  });
  const label = document.createElement('div');
  label.className = 'pull-refresh__label';
  Object.assign(label.style, {
    position: 'fixed', top: '8px', left: '50%', transform: 'translateX(-50%) scale(0)', fontSize: '12px', color: '#fff',
    opacity: '0', textShadow: '0 1px 3px rgba(0, 0, 0, 0.8)', pointerEvents: 'none', zIndex: '2147483646', whiteSpace: 'nowrap',
  });
  document.body.append(bar, label);
  return { bar, label };
}

export function usePullToRefresh(isEnabled: boolean, scrollRoot: () => Element | null, reload: () => void = () => window.location.reload()): void {
  useEffect(() => {
    if (!isEnabled) return undefined;
    const { bar, label } = decorations();
    const root = document.documentElement;
    let start: { y: number; target: EventTarget | null } | null = null;
    let largest = 0;

    const reset = (animate: boolean) => {
      start = null;
      largest = 0;
      bar.style.transform = 'scaleX(0)';
      label.style.transform = 'translateX(-50%) scale(0.95)';
      label.style.opacity = '0';
      root.style.transition = animate ? 'transform 0.2s ease-out' : '';
      root.style.transform = '';
    };
    const handleStart = (event: TouchEvent) => {
      const touch = event.touches[0];
      if (!touch || is_scrolled(scrollRoot()) || chain_is_scrolled(event.target) || touch.clientY > PULL_START_MAX_Y) return;
      start = { y: touch.clientY, target: event.target };
      largest = 0;
    };
    const handleMove = (event: TouchEvent) => {
      if (!start) return;
      if (is_scrolled(scrollRoot()) || chain_is_scrolled(start.target)) {
        reset(true);
        return;
      }
      const pull = (event.touches[0]?.clientY ?? start.y) - start.y;
      if (pull <= 0) return;
      largest = Math.max(largest, pull);
      const frame = pull_frame(largest);
      bar.style.transform = `scaleX(${frame.progress})`;
      label.textContent = frame.label;
      label.style.transform = frame.isLabelShown ? 'translateX(-50%) scale(1)' : 'translateX(-50%) scale(0.95)';
      label.style.opacity = frame.isLabelShown ? '0.85' : '0';
      root.style.transition = 'none';
      root.style.transform = `translateY(${pull_frame(pull).shift}px)`;
    };
    const handleEnd = () => {
      if (!start) return;
      if (pull_reloads(largest)) reload();
      else reset(true);
    };
    window.addEventListener('touchstart', handleStart, { passive: true });
    window.addEventListener('touchmove', handleMove, { passive: true });
    window.addEventListener('touchend', handleEnd);
    window.addEventListener('touchcancel', handleEnd);
    return () => {
      window.removeEventListener('touchstart', handleStart);
      window.removeEventListener('touchmove', handleMove);
      window.removeEventListener('touchend', handleEnd);
      window.removeEventListener('touchcancel', handleEnd);
      bar.remove();
      label.remove();
      root.style.transition = '';
      root.style.transform = '';
    };
  }, [isEnabled, reload, scrollRoot]);
}
