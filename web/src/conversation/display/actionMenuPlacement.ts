// Where the action menu of a bubble opens: above when it fits, else below, else on the roomier
// side; then shifted sideways to stay 8 px inside the list.

export type Box = { top: number; bottom: number; left: number; right: number };
export type MenuPlacement = { side: 'above' | 'below'; top: number; left: number };

const GAP = 8;

/** Coordinates are relative to the bubble's top left corner. */
export function place_action_menu(bubble: Box, list: Box, menu: { width: number; height: number }, alignEnd: boolean): MenuPlacement {
  const roomAbove = bubble.top - list.top;
  const roomBelow = list.bottom - bubble.bottom;
  let side: 'above' | 'below';
  if (menu.height + GAP <= roomAbove) side = 'above';
  else if (menu.height + GAP <= roomBelow) side = 'below';
  else side = roomAbove >= roomBelow ? 'above' : 'below';
  const top = side === 'above' ? -(menu.height + GAP) : bubble.bottom - bubble.top + GAP;
  const bubbleWidth = bubble.right - bubble.left;
  let left = alignEnd ? bubbleWidth - menu.width : 0;
  const minLeft = list.left + GAP - bubble.left;
  const maxLeft = list.right - GAP - menu.width - bubble.left;
  left = Math.max(minLeft, Math.min(left, maxLeft));
  return { side, top, left };
}
