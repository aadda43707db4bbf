// Where the drop-down menu goes: right-aligned under its button, kept 8 px inside the viewport,
// and flipped above the button when its measured height would cross the bottom margin.

export const MENU_MARGIN = 8;
export const MENU_GAP = 4;
export const MENU_DEFAULT_WIDTH = 220;

export type AnchorRect = { top: number; bottom: number; right: number };
export type MenuSize = { width: number | null; height: number | null };
export type Viewport = { width: number; height: number };

export function place_menu(anchor: AnchorRect, menu: MenuSize, viewport: Viewport): { left: number; top: number } {
  const width = menu.width ?? MENU_DEFAULT_WIDTH;
  const maxLeft = viewport.width - MENU_MARGIN - width;
  const left = Math.max(MENU_MARGIN, Math.min(anchor.right - width, maxLeft));
  let top = anchor.bottom + MENU_GAP;
  if (menu.height !== null && top + menu.height > viewport.height - MENU_MARGIN) {
    top = Math.max(MENU_MARGIN, anchor.top - MENU_GAP - menu.height);
  }
  return { left, top };
}
