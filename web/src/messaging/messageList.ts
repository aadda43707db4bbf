// The rows of the conversation on screen: ascending by time, then id, each id once. A long chat
// holds a hundred thousand rows and a message arrives many times a second, so every change keeps
// the order by placing its rows by binary search and never sorts or filters the whole list: the
// cost of a change is one scan for the id and one copy of the list, both plain memory walks.
import { compare_rows } from './ordering';
import type { LocalMessageRow } from './types';

type Row = LocalMessageRow;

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

/** The position of the row with this id; arriving rows are nearly always among the newest. */
function index_of_id(list: readonly Row[], id: string): number {
  for (let i = list.length - 1; i >= 0; i -= 1) if (list[i].id === id) return i;
  return -1;
}

/** The list with `row` in its place, replacing the rows with the ids in `replaced` (its own included). */
export function with_row(list: readonly Row[], row: Row, replaced: readonly string[] = [row.id]): Row[] {
  const next = list.slice();
  for (const id of replaced) {
    const at = index_of_id(next, id);
    if (at !== -1) next.splice(at, 1);
  }
  next.splice(insertion_index(next, row), 0, row);
  return next;
}

/** The list without the row of this id; the same list when it has none. */
export function without_row(list: Row[], id: string): Row[] {
  const at = index_of_id(list, id);
  if (at === -1) return list;
  const next = list.slice();
  next.splice(at, 1);
  return next;
}

/**
 * The union of the shown rows and a page of older ones: a row already shown wins over the page's
 * copy, and a page that names an id twice adds it once (its first copy). The page's rows usually
 * all sort before the first shown row and are simply put in front; otherwise the two ascending
 * lists are merged in one pass.
 */
export function with_older_rows(list: readonly Row[], page: readonly Row[]): Row[] {
  const added = new_rows_of(list, page).sort(compare_rows);
  if (added.length === 0) return list.slice();
  if (list.length === 0 || compare_rows(added[added.length - 1], list[0]) < 0) return added.concat(list);
  return merge_ascending(added, list);
}

/** The page's rows whose ids are neither shown nor earlier in the page. */
function new_rows_of(list: readonly Row[], page: readonly Row[]): Row[] {
  const byId = new Map<string, Row>();
  for (const row of page) if (!byId.has(row.id)) byId.set(row.id, row);
  // A shown copy is nearly always at the page row's own place in the order; only the rest need
  // the walk over the whole list (a shown copy whose time changed since the page was read).
  for (const [id, row] of byId) {
    const at = insertion_index(list, row);
    if (list[at]?.id === id) byId.delete(id);
  }
  if (byId.size > 0) drop_shown_ids(list, byId);
  return [...byId.values()];
}

/**
 * Deletes from `byId` every id the list shows. Hashing a hundred thousand ids that were never
 * hashed costs milliseconds, so a cheap print of a few characters rules out nearly every row first.
 */
function drop_shown_ids(list: readonly Row[], byId: Map<string, Row>): void {
  const prints = new Set<number>();
  for (const id of byId.keys()) prints.add(id_print(id));
  for (const shown of list) {
    if (prints.has(id_print(shown.id)) && byId.delete(shown.id) && byId.size === 0) return;
  }
}

/** Length and four characters of an id (its ends vary most, whether counters or random ids). */
function id_print(id: string): number {
  const n = id.length;
  return (n * 0x01000193) ^ (id.charCodeAt(0) << 24) ^ (id.charCodeAt(1) << 16) ^ (id.charCodeAt(n - 2) << 8) ^ id.charCodeAt(n - 1);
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
