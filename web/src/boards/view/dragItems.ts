// The ids and data the board gives dnd-kit: columns and cards share one drag context, so their
// ids carry their kind, and each item's data names its kind (and a card's column).
import type { UniqueIdentifier } from '@dnd-kit/core';
import type { DropTarget } from '../model/positions';

export type DragData = { kind: 'card'; columnId: string } | { kind: 'column' };

export const card_drag_id = (cardId: string): string => `card:${cardId}`;
export const column_drag_id = (columnId: string): string => `column:${columnId}`;

/** The record a drag id names, or null for an id the board did not make. */
export function drop_target_of(id: UniqueIdentifier | null | undefined): DropTarget | null {
  if (typeof id !== 'string') return null;
  if (id.startsWith('card:')) return { kind: 'card', id: id.slice('card:'.length) };
  if (id.startsWith('column:')) return { kind: 'column', id: id.slice('column:'.length) };
  return null;
}
