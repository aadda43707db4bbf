// Which items of a long scrolled list to draw: those inside the visible stretch and a margin
// around it. A board of thousands of cards draws a few dozen: the columns beside the strip's
// window, and in each of them the cards beside the column's window. Sizes of items not drawn
// yet are estimates until they have been drawn once.

export type ItemWindow = {
  start: number;
  /** One past the last item drawn. */
  end: number;
  /**
   * The sizes of the spacers that stand for the items left out before and after, in a list whose
   * items (spacers included) are `gap` apart: each spacer takes one gap of its own.
   */
  before: number;
  after: number;
};

/**
 * The items of sizes `sizeOf(0..count-1)`, `gap` apart, that meet the stretch from
 * `scrollStart` - `margin` to `scrollStart` + `viewSize` + `margin`. `keep`, when given, is drawn
 * wherever it lies (the item being dragged): the window widens to reach it.
 */
export function item_window(count: number, sizeOf: (index: number) => number, gap: number, scrollStart: number, viewSize: number, margin: number, keep = -1): ItemWindow {
  if (count === 0) return { start: 0, end: 0, before: 0, after: 0 };
  const offsets = new Array<number>(count + 1);
  offsets[0] = 0;
  for (let index = 0; index < count; index++) offsets[index + 1] = offsets[index] + sizeOf(index) + gap;
  const total = offsets[count] - gap;
  const from = scrollStart - margin;
  const to = scrollStart + viewSize + margin;
  let start = 0;
  while (start < count - 1 && offsets[start + 1] - gap < from) start++;
  let end = start + 1;
  while (end < count && offsets[end] <= to) end++;
  if (keep >= 0 && keep < count) {
    start = Math.min(start, keep);
    end = Math.max(end, keep + 1);
  }
  // Item `start` begins at offsets[start]; a spacer before it plus its gap take exactly that.
  const before = start > 0 ? offsets[start] - gap : 0;
  const after = end < count ? total - offsets[end] : 0;
  return { start, end, before, after };
}
