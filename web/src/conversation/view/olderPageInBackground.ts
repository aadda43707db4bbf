// Older history is drawn in the background: React renders the page's rows a slice at a time
// between frames, so scrolling back does not stall while they are built. Every other change
// (the first page, new, edited or removed messages) shows at once.
import { useDeferredValue } from 'react';

/** `next` is `shown` with rows added in front of it and nothing else changed. */
export function is_older_page<T>(shown: readonly T[], next: readonly T[]): boolean {
  if (shown.length === 0 || next.length <= shown.length) return false;
  const offset = next.length - shown.length;
  for (let index = shown.length - 1; index >= 0; index -= 1) if (next[offset + index] !== shown[index]) return false;
  return true;
}

/**
 * The rows to draw, and whether an older page is still being drawn in the background: the list
 * counts that as loading, so neither the scroll nor a jump asks for the next page before this one
 * is on screen.
 */
export function useOlderPageInBackground<Rows extends readonly unknown[]>(rows: Rows): { rows: Rows; isDrawingOlder: boolean } {
  const drawn = useDeferredValue(rows);
  const isDrawingOlder = drawn !== rows && is_older_page(drawn, rows);
  return { rows: isDrawingOlder ? drawn : rows, isDrawingOlder };
}
