// How wide the conversation pane must be for the right rail and for compact rows, and the rail's
// own width. The width is stored like the shell's other pane widths.
import { clamp_width, type PaneSpec } from '../core';

export const RIGHT_RAIL_PANE: PaneSpec = { key: 'quen_chat_right_rail_width_px', min: 400, max: 750, fallback: 400 };

export const RAIL_MIN_PANE_PX = 1_100;
/** What the main column keeps beside the rail. */
export const RAIL_MIN_MAIN_PX = 480;
export const COMPACT_ROWS_ABOVE_PX = 1_149;

/**
 * Shown from 1,100 px, and kept while the main column keeps 480 px. Showing also asks for those
 * 480 px, or a wide stored rail would appear and vanish on alternate measurements.
 */
export function is_rail_shown(wasShown: boolean, paneWidth: number, railWidth: number, isNarrow: boolean): boolean {
  if (isNarrow) return false;
  if (wasShown) return paneWidth - railWidth >= RAIL_MIN_MAIN_PX;
  return paneWidth >= Math.max(RAIL_MIN_PANE_PX, railWidth + RAIL_MIN_MAIN_PX);
}

export function are_rows_compact(isNarrow: boolean, mainColumnWidth: number): boolean {
  return !isNarrow && mainColumnWidth > COMPACT_ROWS_ABOVE_PX;
}

/** The handle sits on the rail's left edge: moving it left widens the rail. */
export function dragged_rail_width(startWidth: number, startX: number, x: number): number {
  return clamp_width(startWidth - (x - startX), RIGHT_RAIL_PANE);
}
