// The image viewer's gesture rules, kept apart from the component so the thresholds read plainly.

export const MIN_ZOOM = 1;
export const MAX_ZOOM = 4;
/** Scales up to this count as not zoomed: the zoom layer settles a hair above 1. */
export const ZOOMED_ABOVE = 1.002;
export const AXIS_DECISION_PX = 8;
export const CLICK_SUPPRESS_PX = 8;
export const WHEEL_THRESHOLD = 28;
export const WHEEL_NAV_GAP_MS = 260;
export const PICTURE_MARGIN_PX = 16;
export const SNAP_BACK_MS = 220;

export type Axis = 'undecided' | 'vertical' | 'horizontal';

export function decide_axis(dx: number, dy: number): Axis {
  if (Math.max(Math.abs(dx), Math.abs(dy)) < AXIS_DECISION_PX) return 'undecided';
  return Math.abs(dy) >= Math.abs(dx) ? 'vertical' : 'horizontal';
}

export function close_distance(viewportHeight: number): number {
  return Math.min(100, viewportHeight * 0.15);
}

export function navigation_distance(viewportWidth: number): number {
  return Math.min(120, viewportWidth * 0.12);
}

export function drag_opacity(dy: number, viewportHeight: number): number {
  return 1 - Math.min(0.45, Math.abs(dy) / (viewportHeight * 0.35));
}

export type Swipe = 'close' | 'previous' | 'next' | 'spring-back' | 'none';

/** What releasing a drag does; `canNavigate` says which neighbours exist. */
export function release_swipe(
  axis: Axis,
  dx: number,
  dy: number,
  viewport: { width: number; height: number },
  canNavigate: { previous: boolean; next: boolean },
  isNarrow: boolean,
): Swipe {
  if (axis === 'vertical' && isNarrow) return Math.abs(dy) > close_distance(viewport.height) ? 'close' : 'spring-back';
  if (axis === 'horizontal' && Math.abs(dx) > navigation_distance(viewport.width)) {
    if (dx > 0 && canNavigate.previous) return 'previous';
    if (dx < 0 && canNavigate.next) return 'next';
  }
  return 'none';
}

/** A wheel event's navigation, at most one per 260 ms; small deltas are ignored. */
export function wheel_navigation(deltaX: number, deltaY: number, now: number, blockedUntil: number): 'previous' | 'next' | null {
  const delta = Math.abs(deltaX) > Math.abs(deltaY) ? deltaX : deltaY;
  if (Math.abs(delta) < WHEEL_THRESHOLD || now < blockedUntil) return null;
  return delta < 0 ? 'previous' : 'next';
}

/** The picture's box: fitted inside the viewport less the margins, never enlarged. */
export function fitted_size(natural: { width: number; height: number } | null, viewport: { width: number; height: number }) {
  const maxWidth = Math.max(120, viewport.width - 2 * PICTURE_MARGIN_PX);
  const maxHeight = Math.max(120, viewport.height - 2 * PICTURE_MARGIN_PX);
  if (!natural || natural.width <= 0 || natural.height <= 0) return { width: maxWidth, height: maxHeight };
  const scale = Math.min(1, maxWidth / natural.width, maxHeight / natural.height);
  return { width: Math.round(natural.width * scale), height: Math.round(natural.height * scale) };
}

/** Whether a click at (x, y) in a box falls on the picture drawn contained in it. */
export function hits_contained_picture(
  point: { x: number; y: number },
  box: { left: number; top: number; width: number; height: number },
  natural: { width: number; height: number } | null,
): boolean {
  if (!natural || natural.width <= 0 || natural.height <= 0) return true;
  const scale = Math.min(box.width / natural.width, box.height / natural.height);
  const width = natural.width * scale;
  const height = natural.height * scale;
  const left = box.left + (box.width - width) / 2;
  const top = box.top + (box.height - height) / 2;
  return point.x >= left && point.x <= left + width && point.y >= top && point.y <= top + height;
}
