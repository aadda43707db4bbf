// The order every board view relies on: columns as the server lists them; inside a column,
// cards by position, then by creation time (and by id, so that equal cards keep one order).
import type { BoardCard, BoardColumn, ChecklistItem } from './records';

export function compare_cards(a: BoardCard, b: BoardCard): number {
  if (a.position !== b.position) return a.position - b.position;
  if (a.created_at !== b.created_at) return a.created_at - b.created_at;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/**
 * Each column's cards in order. A card whose column is not on the board is not shown; every
 * column has a list, empty or not.
 */
export function cards_by_column(columns: readonly BoardColumn[], cards: readonly BoardCard[]): Map<string, BoardCard[]> {
  const lists = new Map<string, BoardCard[]>();
  for (const column of columns) lists.set(column.id, []);
  for (const card of cards) lists.get(card.column_id)?.push(card);
  for (const list of lists.values()) list.sort(compare_cards);
  return lists;
}

/** A column's cards in order, read from the whole list. */
export function column_cards(cards: readonly BoardCard[], columnId: string): BoardCard[] {
  return cards.filter((card) => card.column_id === columnId).sort(compare_cards);
}

/** Checklist items by position, then by id in plain string order. */
export function ordered_checklist(items: readonly ChecklistItem[]): ChecklistItem[] {
  return [...items].sort((a, b) => (a.position !== b.position ? a.position - b.position : a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}
