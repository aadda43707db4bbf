// Where a dragged card or column lands. Card positions are plain numbers placed between their
// new neighbours (the midpoint), one before the first or one after the last; they may become
// fractions of any depth and are never renumbered here (the service renumbers a column whose
// gaps run out).
import type { BoardCard, BoardColumn } from './records';

/** What the pointer was over: a card or a column. */
export type DropTarget = { kind: 'card'; id: string } | { kind: 'column'; id: string };

function midpoint(a: number, b: number): number {
  return (a + b) / 2;
}

/** Just after the last card, or 1 in an empty column. */
export function end_position(cards: readonly BoardCard[]): number {
  return cards.length === 0 ? 1 : cards[cards.length - 1].position + 1;
}

/** Between the card before `index` and the card at `index`; one before it when it is first. */
function before_position(cards: readonly BoardCard[], index: number): number {
  const target = cards[index].position;
  return index === 0 ? target - 1 : midpoint(cards[index - 1].position, target);
}

/** Between the card at `index` and the one after it; one after it when it is last. */
function after_position(cards: readonly BoardCard[], index: number): number {
  const target = cards[index].position;
  return index === cards.length - 1 ? target + 1 : midpoint(target, cards[index + 1].position);
}

/** The column a target stands for: the column itself, or the column of the card. */
export function target_column(target: DropTarget, cards: readonly BoardCard[]): string | null {
  if (target.kind === 'column') return target.id;
  return cards.find((card) => card.id === target.id)?.column_id ?? null;
}

/**
 * The provisional position of a card carried into another column while it is dragged: before the
 * hovered card when there is one among `others` (the target column's other cards, in order),
 * else at the end.
 */
export function provisional_position(others: readonly BoardCard[], overCardId: string | null): number {
  const index = overCardId === null ? -1 : others.findIndex((card) => card.id === overCardId);
  return index < 0 ? end_position(others) : before_position(others, index);
}

export type CardDrop = {
  /** The dragged card as the last server snapshot has it. */
  dragged: BoardCard;
  target: DropTarget;
  columnId: string;
  /** The target column's cards in the snapshot without the dragged card, in order. */
  others: readonly BoardCard[];
  /** The dragged card in the working list, carried there while it was dragged. */
  working: BoardCard | undefined;
};

/** The dragged card's new position, or null when the drop changes nothing. */
export function card_drop_position({ dragged, target, columnId, others, working }: CardDrop): number | null {
  if (target.kind === 'column') return end_position(others);
  if (target.id === dragged.id) {
    if (columnId === dragged.column_id) return null;
    return working?.column_id === columnId ? working.position : end_position(others);
  }
  const index = others.findIndex((card) => card.id === target.id);
  if (index < 0) return null;
  const movingDown = columnId === dragged.column_id && dragged.position < others[index].position;
  return movingDown ? after_position(others, index) : before_position(others, index);
}

export type ColumnPatch = { id: string; position: number };

/** The columns whose stored position differs from their index in the new order. */
export function column_position_patches(ordered: readonly BoardColumn[]): ColumnPatch[] {
  const patches: ColumnPatch[] = [];
  ordered.forEach((column, index) => {
    if (column.position !== index) patches.push({ id: column.id, position: index });
  });
  return patches;
}
