// Which item a dragged card or column is over. A column dragged is over the nearest column
// centre, and only columns count. A card dragged is over what lies under the pointer, cards
// before columns; over nothing, the nearest column centre wins. Without a pointer (the keyboard)
// a card goes to the nearest card centre, so the arrow keys walk it through the columns.
import { closestCenter, pointerWithin, type CollisionDetection, type DroppableContainer } from '@dnd-kit/core';
import type { DragData } from './dragItems';

function kind_of(container: DroppableContainer): DragData['kind'] | undefined {
  return (container.data.current as DragData | undefined)?.kind;
}

export const board_collisions: CollisionDetection = (args) => {
  const columns = args.droppableContainers.filter((container) => kind_of(container) === 'column');
  const draggedKind = (args.active.data.current as DragData | undefined)?.kind;
  if (draggedKind === 'column') return closestCenter({ ...args, droppableContainers: columns });
  if (args.pointerCoordinates === null) {
    const cards = args.droppableContainers.filter((container) => kind_of(container) === 'card');
    return closestCenter({ ...args, droppableContainers: cards.length > 0 ? cards : columns });
  }
  const under = pointerWithin(args);
  const cardsUnder = under.filter((collision) => {
    const container = args.droppableContainers.find((candidate) => candidate.id === collision.id);
    return container !== undefined && kind_of(container) === 'card';
  });
  if (cardsUnder.length > 0) return cardsUnder;
  if (under.length > 0) return under;
  return closestCenter({ ...args, droppableContainers: columns });
};
