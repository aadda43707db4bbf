/** Ascending by `created_at`, then `id` by code-unit comparison (never locale order). */
export function compare_rows(a: { created_at: number; id: string }, b: { created_at: number; id: string }): number {
  if (a.created_at !== b.created_at) return a.created_at - b.created_at;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** Sorts after every id: the open end of a conversation's (key, time, id) index range. */
export const MAX_SORT_ID = '\uffff';

/** The (key, time, id) index key above every row of a conversation. */
export function after_newest_of(key: string): [string, number, string] {
  return [key, Number.MAX_SAFE_INTEGER, MAX_SORT_ID];
}
