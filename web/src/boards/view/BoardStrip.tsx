// The strip of columns and the drag and drop over it: columns sort sideways by their heads,
// cards sort inside and between columns, the dragged item follows the pointer in an overlay, and
// the strip scrolls by itself near its edges. On the wide layout the strip pans with the pointer
// where no column lies.
import { DndContext, DragOverlay, MeasuringStrategy, type DragEndEvent, type DragOverEvent, type DragStartEvent } from '@dnd-kit/core';
import { horizontalListSortingStrategy, SortableContext } from '@dnd-kit/sortable';
import { useMemo, useRef } from 'react';
import type { BoardCard, BoardColumn } from '../model/records';
import type { BoardSession, BoardSessionState } from '../model/boardSession';
import { cards_by_column } from '../model/ordering';
import { CardFace } from './CardFace';
import { ColumnPreview, SortableColumn, type CardActions, type ColumnActions } from './BoardColumn';
import { board_collisions } from './collisions';
import { column_drag_id, drop_target_of } from './dragItems';
import { member_by_id, type MemberOption } from './members';
import { useBoardSensors } from './sensors';
import { useScrollView } from './useScrollView';
import { useStripPanning } from './useStripPanning';
import { item_window } from './windowing';

/** Near the strip's sides (20 % of its width) and top and bottom (15 %), it scrolls by itself. */
const AUTO_SCROLL = { threshold: { x: 0.2, y: 0.15 } };
const MEASURING = { droppable: { strategy: MeasuringStrategy.WhileDragging } };

// The strip's geometry, as BoardView.css draws it: only the columns near its window are drawn.
const COLUMN_WIDTH_PX = 280;
const COLUMN_GAP_PX = 12;
const STRIP_PADDING_PX = 16;
const NO_CARDS: readonly BoardCard[] = [];

/** On the narrow layout a column takes most of the strip: min(86 % of it, 320 px). */
function narrow_column_width(stripWidth: number): number {
  return Math.min(Math.round(stripWidth * 0.86), 320);
}

/**
 * Each column's cards in order; a column whose cards did not change keeps its list, so only the
 * columns a change touched draw again.
 */
function useColumnLists(columns: readonly BoardColumn[], cards: readonly BoardCard[]): Map<string, BoardCard[]> {
  const previous = useRef(new Map<string, BoardCard[]>());
  return useMemo(() => {
    const lists = cards_by_column(columns, cards);
    for (const [id, list] of lists) {
      const before = previous.current.get(id);
      if (before && before.length === list.length && before.every((card, index) => card === list[index])) lists.set(id, before);
    }
    previous.current = lists;
    return lists;
  }, [columns, cards]);
}

type Props = {
  session: BoardSession;
  state: BoardSessionState;
  members: readonly MemberOption[];
  now: number;
  isNarrow: boolean;
  cardActions: CardActions;
  columnActions: ColumnActions;
};

export function BoardStrip({ session, state, members, now, isNarrow, cardActions, columnActions }: Props) {
  const sensors = useBoardSensors();
  const stripRef = useRef<HTMLDivElement>(null);
  const isPanning = useStripPanning(stripRef, !isNarrow && state.drag === null);
  const lists = useColumnLists(state.columns, state.cards);
  const view = useScrollView(stripRef, 'x', 1200);
  const drag = state.drag;
  const activeCardId = drag?.kind === 'card' ? drag.id : null;
  const draggedColumnId = drag?.kind === 'column' ? drag.id : activeCardId ? (state.cards.find((card) => card.id === activeCardId)?.column_id ?? null) : null;
  const keep = draggedColumnId === null ? -1 : state.columns.findIndex((column) => column.id === draggedColumnId);
  const columnWidth = isNarrow ? narrow_column_width(view.size) : COLUMN_WIDTH_PX;
  const window = item_window(state.columns.length, () => columnWidth, COLUMN_GAP_PX, view.offset - STRIP_PADDING_PX, view.size, columnWidth, keep);
  const drawn = state.columns.slice(window.start, window.end);
  const columnIds = drawn.map((column) => column_drag_id(column.id));

  const onDragStart = ({ active }: DragStartEvent) => {
    const target = drop_target_of(active.id);
    if (target) session.dragStart(target.kind, target.id);
  };
  const onDragOver = ({ over }: DragOverEvent) => session.dragOver(drop_target_of(over?.id));
  const onDragEnd = ({ over }: DragEndEvent) => void session.drop(drop_target_of(over?.id));

  const overlay = (() => {
    const drag = state.drag;
    if (drag?.kind === 'card') {
      const card = state.cards.find((candidate) => candidate.id === drag.id);
      return card ? (
        <div className="board-card-slot board-card-slot--overlay">
          <CardFace card={card} assignee={member_by_id(members, card.assignees[0] ?? card.assignee_id)} now={now} />
        </div>
      ) : null;
    }
    if (drag?.kind === 'column') {
      const column = state.columns.find((candidate) => candidate.id === drag.id);
      return column ? <ColumnPreview column={column} cards={lists.get(column.id) ?? []} members={members} now={now} /> : null;
    }
    return null;
  })();

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={board_collisions}
      measuring={MEASURING}
      autoScroll={AUTO_SCROLL}
      onDragStart={onDragStart}
      onDragOver={onDragOver}
      onDragEnd={onDragEnd}
      onDragCancel={() => session.dragCancel()}
    >
      <div ref={stripRef} className={isPanning ? 'kanban-board__columns kanban-board__columns--panning' : 'kanban-board__columns'} data-dragging={state.drag ? state.drag.kind : undefined}>
        {window.before > 0 ? <div className="kanban-board__spacer" style={{ width: window.before }} aria-hidden="true" /> : null}
        <SortableContext items={columnIds} strategy={horizontalListSortingStrategy}>
          {drawn.map((column) => (
            <SortableColumn
              key={column.id}
              column={column}
              cards={lists.get(column.id) ?? NO_CARDS}
              members={members}
              now={now}
              cardActions={cardActions}
              actions={columnActions}
              isNarrow={isNarrow}
              activeCardId={column.id === draggedColumnId ? activeCardId : null}
            />
          ))}
        </SortableContext>
        {window.after > 0 ? <div className="kanban-board__spacer" style={{ width: window.after }} aria-hidden="true" /> : null}
      </div>
      <DragOverlay dropAnimation={null}>{overlay}</DragOverlay>
    </DndContext>
  );
}

