// The floor: the same columns and cards as plain elements (titles only, no React, no drag and
// drop), and a plain element that follows the pointer while the button is down.
import type { Board } from '../../../web/src/boards/model/records';

export function mount_bare_board(root: HTMLElement, board: Board): () => void {
  const strip = document.createElement('div');
  strip.style.cssText = 'display:flex;gap:12px;padding:16px;height:100%;box-sizing:border-box;overflow:auto';
  const byColumn = new Map(board.columns.map((column) => [column.id, [] as string[]]));
  for (const card of board.cards) byColumn.get(card.column_id)?.push(card.title);
  for (const column of board.columns) {
    const element = document.createElement('section');
    element.style.cssText = 'flex:none;width:280px;display:flex;flex-direction:column;gap:8px;overflow-y:auto;max-height:100%';
    element.className = 'bare-column';
    const head = document.createElement('header');
    head.textContent = column.name;
    element.append(head);
    for (const title of byColumn.get(column.id) ?? []) {
      const card = document.createElement('div');
      card.className = 'bare-card';
      card.style.cssText = 'padding:8px 10px;border:1px solid #444;border-radius:4px';
      card.textContent = title;
      element.append(card);
    }
    strip.append(element);
  }
  const ghost = document.createElement('div');
  ghost.style.cssText = 'position:fixed;width:260px;height:60px;background:#333;pointer-events:none;display:none;left:0;top:0';
  const onDown = (event: PointerEvent) => {
    ghost.style.display = 'block';
    ghost.style.transform = `translate(${event.clientX}px, ${event.clientY}px)`;
  };
  const onMove = (event: PointerEvent) => {
    if (ghost.style.display === 'block') ghost.style.transform = `translate(${event.clientX}px, ${event.clientY}px)`;
  };
  const onUp = () => {
    ghost.style.display = 'none';
  };
  strip.addEventListener('pointerdown', onDown);
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
  root.append(strip, ghost);
  return () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
    strip.remove();
    ghost.remove();
  };
}
