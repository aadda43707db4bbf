// The rows of the conversation on screen: ascending by time, then id, each id once. A long chat
// holds a hundred thousand rows and messages arrive many times a second, so no change sorts,
// filters or scans the whole list: rows are placed by binary search and found through an index
// of ids, and the one cost left that grows with the chat is the copy of the list a new state needs.
import { compare_rows } from './ordering';
import type { LocalMessageRow } from './types';

type Row = LocalMessageRow;
type IdIndex = Map<string, Row>;

/**
 * The id index of a list, kept for the newest list only: each change takes the index from the
 * list it was given and hands it to the list it makes, so a chat is indexed once, when it is
 * shown. A list changed again after that (an older state) is simply indexed afresh.
 */
const indexes = new WeakMap<readonly Row[], IdIndex>();

function take_index(list: readonly Row[]): IdIndex {
  const index = indexes.get(list);
  if (index) {
    indexes.delete(list);
    return index;
  }
  const fresh: IdIndex = new Map();
  for (const row of list) fresh.set(row.id, row);
  return fresh;
}

function handed_to<T extends readonly Row[]>(list: T, index: IdIndex): T {
  indexes.set(list, index);
  return list;
}

/**
 * The list, indexed now: a chat just read is indexed with its loading, so that the first message
 * to arrive does not pay for indexing a long chat.
 */
export function indexed_rows(list: Row[]): Row[] {
  return indexes.has(list) ? list : handed_to(list, take_index(list));
}

/** Where `row` goes in `list` (ascending): after every row that sorts before it. */
function insertion_index(list: readonly Row[], row: Row): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (compare_rows(list[middle], row) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The position of the row with this id, -1 when the list has none. */
function position_of(list: readonly Row[], index: IdIndex, id: string): number {
  const row = index.get(id);
  if (row === undefined) return -1;
  const at = insertion_index(list, row);
  if (list[at] === row) return at;
  // Only a list given out of order (or a row patched to another time) gets here.
  return list.findIndex((shown) => shown.id === id);
}

/**
 * The list with `row` in its place, replacing the rows with the ids in `replaced` (its own included).
 * With a long chat the copy is the whole cost, so the usual changes make exactly one: a new row
 * after the newest (most arrivals), and a newer copy of a row that keeps its place (receipts,
 * edits). Growing a copy by one row would copy it twice.
 */
export function with_row(list: readonly Row[], row: Row, replaced: readonly string[] = [row.id]): Row[] {
  const index = take_index(list);
  const found = [...new Set(replaced.map((id) => position_of(list, index, id)))].filter((at) => at !== -1);
  for (const at of found) index.delete(list[at].id);
  index.set(row.id, row);
  if (found.length === 0) {
    const at = insertion_index(list, row);
    if (at === list.length) return handed_to(list.concat([row]), index);
  } else if (found.length === 1 && keeps_place(list, found[0], row)) {
    const next = list.slice();
    next[found[0]] = row;
    return handed_to(next, index);
  }
  const next = list.slice();
  for (const at of found.sort((a, b) => b - a)) next.splice(at, 1);
  next.splice(insertion_index(next, row), 0, row);
  return handed_to(next, index);
}

/** Whether `row` sorts between the neighbours of position `at`. */
function keeps_place(list: readonly Row[], at: number, row: Row): boolean {
  return (at === 0 || compare_rows(list[at - 1], row) < 0) && (at === list.length - 1 || compare_rows(row, list[at + 1]) < 0);
}

/** The list without the row of this id; the same list when it has none. */
export function without_row(list: Row[], id: string): Row[] {
  const index = take_index(list);
  const at = position_of(list, index, id);
  if (at === -1) return handed_to(list, index);
  const next = list.slice();
  next.splice(at, 1);
  index.delete(id);
  return handed_to(next, index);
}

/** The list with `patch` merged into the row of this id, left where it is; the same list when it has none. */
export function with_patched_row(list: Row[], id: string, patch: Partial<Row>): Row[] {
  const index = take_index(list);
  const at = position_of(list, index, id);
  if (at === -1) return handed_to(list, index);
  const next = list.slice();
  const patched = { ...next[at], ...patch };
  next[at] = patched;
  index.delete(id);
  index.set(patched.id, patched);
  return handed_to(next, index);
}

/**
 * The union of the shown rows and a page of older ones: a row already shown wins over the page's
 * copy, and a page that names an id twice adds it once (its first copy). The page's rows usually
 * all sort before the first shown row and are simply put in front; otherwise the two ascending
 * lists are merged in one pass.
 */
export function with_older_rows(list: Row[], page: readonly Row[]): Row[] {
  const index = take_index(list);
  const added: Row[] = [];
  for (const row of page) {
    if (index.has(row.id)) continue;
    index.set(row.id, row);
    added.push(row);
  }
  if (added.length === 0) return handed_to(list, index);
  added.sort(compare_rows);
  const inFront = list.length === 0 || compare_rows(added[added.length - 1], list[0]) < 0;
  return handed_to(inFront ? added.concat(list) : merge_ascending(added, list), index);
}

function merge_ascending(a: readonly Row[], b: readonly Row[]): Row[] {
  const out = new Array<Row>(a.length + b.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < a.length && j < b.length) out[k++] = compare_rows(a[i], b[j]) <= 0 ? a[i++] : b[j++];
  while (i < a.length) out[k++] = a[i++];
  while (j < b.length) out[k++] = b[j++];
  return out;
}
