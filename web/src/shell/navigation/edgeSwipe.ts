// The swipe from the left edge that goes back on iOS-like devices: a pure tracker the hook feeds
// with touch positions.

export const EDGE_SWIPE_BLOCKERS = [
  '.img-lightbox',
  '.voice-call-overlay',
  '.studio-mobile-sheet__panel',
  '.doc-tree-sheet__panel',
  '.doc-fts-sheet__panel',
  '.doc-page-mobile-block-toolbar',
  '.bubble--swipeable',
  'input',
  'textarea',
  'select',
  "[contenteditable='true']",
  "[data-edge-swipe-back='off']",
].join(', ');

const AXIS_DECISION_PX = 10;
const VERTICAL_RATIO = 1.15;
const VERTICAL_ABORT_PX = 72;
const PREVENT_SCROLL_PX = 10;
const FIRE_PX = 42;

/** How far from the left edge a swipe may start: 18 % of the width within 32 to 96 px. */
export function edge_start_zone(windowWidth: number): number {
  const width = windowWidth > 0 ? windowWidth : 390;
  return Math.min(96, Math.max(32, width * 0.18));
}

export type EdgeSwipe = { startX: number; startY: number; axis: 'undecided' | 'horizontal'; lastDx: number };

export function start_edge_swipe(x: number, y: number, windowWidth: number): EdgeSwipe | null {
  return x <= edge_start_zone(windowWidth) ? { startX: x, startY: y, axis: 'undecided', lastDx: 0 } : null;
}

export type SwipeMove = { swipe: EdgeSwipe | null; preventScroll: boolean };

/** One move: the swipe goes on (maybe decided), or ends (null) when it is not a rightward swipe. */
export function move_edge_swipe(swipe: EdgeSwipe, x: number, y: number): SwipeMove {
  const dx = x - swipe.startX;
  const dy = Math.abs(y - swipe.startY);
  if (swipe.axis === 'undecided') {
    if (Math.hypot(dx, dy) < AXIS_DECISION_PX) return { swipe, preventScroll: false };
    if (dx <= 0 || dy * VERTICAL_RATIO >= dx) return { swipe: null, preventScroll: false };
  } else if (dx <= 0 || dy > VERTICAL_ABORT_PX) {
    return { swipe: null, preventScroll: false };
  }
  return { swipe: { ...swipe, axis: 'horizontal', lastDx: dx }, preventScroll: dx > PREVENT_SCROLL_PX };
}

export function edge_swipe_fires(swipe: EdgeSwipe | null): boolean {
  return swipe !== null && swipe.axis === 'horizontal' && swipe.lastDx >= FIRE_PX;
}
