import { useEffect } from 'react';

// Where a selection is wanted; everywhere else the style sheet makes text unselectable, and a
// selection left over from one of these places is dropped on the next press elsewhere.
export const SELECTABLE_AREAS = [
  '.bubble__text',
  '.bubble .bubble__link-preview',
  'input',
  'textarea',
  'select',
  "[contenteditable='true']",
  '.doc-page-mobile-block-toolbar',
  '.doc-page-mobile-block-toolbar__link-sheet',
  '.doc-page-file-panel-wrap',
].join(', ');

export function handle_selection_pointer_down(event: Pick<PointerEvent, 'target'>, doc: Document = document): void {
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest(SELECTABLE_AREAS)) return;
  const selection = doc.getSelection();
  if (selection && !selection.isCollapsed && selection.toString() !== '') selection.removeAllRanges();
}

export function useSelectionGuard(): void {
  useEffect(() => {
    const listener = (event: PointerEvent) => handle_selection_pointer_down(event);
    document.addEventListener('pointerdown', listener);
    return () => document.removeEventListener('pointerdown', listener);
  }, []);
}

export { useSelectionGuard as selection_guard };
