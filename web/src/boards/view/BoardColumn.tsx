// A column of the board: its head (which drags the column; its buttons do not), its cards as a
// sortable list, and the text of an empty column.
import { SortableContext, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { memo, useLayoutEffect, useReducer, useRef, type CSSProperties, type KeyboardEvent, type PointerEvent } from 'react';
import { DropdownMenu, MaskIcon } from '../../ui';
import { cut_text } from '../model/cardText';
import type { BoardCard, BoardColumn as Column } from '../model/records';
import { CardFace } from './CardFace';
import { card_drag_id, column_drag_id, type DragData } from './dragItems';
import { member_by_id, type MemberOption } from './members';
import { useScrollView } from './useScrollView';
import { item_window } from './windowing';

export type CardActions = {
  onOpen(card: BoardCard): void;
  onDelete(card: BoardCard): void;
  onToggleDone(card: BoardCard): void;
};

export type ColumnActions = {
  onAddCard(column: Column): void;
  onRename(column: Column): void;
  onDelete(column: Column): void;
};

const stop_press = (event: PointerEvent) => event.stopPropagation();

type CardProps = { card: BoardCard; columnId: string; members: readonly MemberOption[]; now: number; actions: CardActions };

const SortableCard = memo(function SortableCard({ card, columnId, members, now, actions }: CardProps) {
  const data: DragData = { kind: 'card', columnId };
  const { setNodeRef, attributes, listeners, transform, transition, isDragging } = useSortable({ id: card_drag_id(card.id), data });
  const style: CSSProperties = { transform: CSS.Translate.toString(transform), transition };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) actions.onOpen(card);
    else listeners?.onKeyDown?.(event);
  };
  return (
    <div
      ref={setNodeRef}
      style={style}
      className={isDragging ? 'board-card-slot board-card-slot--dragged' : 'board-card-slot'}
      data-card-id={card.id}
      {...attributes}
      {...listeners}
      aria-label={card.title}
      onKeyDown={onKeyDown}
      onClick={() => actions.onOpen(card)}
    >
      <CardFace card={card} assignee={member_by_id(members, card.assignees[0] ?? card.assignee_id)} now={now} onDelete={actions.onDelete} onToggleDone={actions.onToggleDone} />
    </div>
  );
});

type ColumnBodyProps = {
  column: Column;
  cards: readonly BoardCard[];
  members: readonly MemberOption[];
  now: number;
  cardActions: CardActions;
  /** The card being dragged, drawn wherever it lies in the list. */
  activeCardId?: string | null;
};

/** A card's height until it has been drawn once, and the gap between cards. */
const CARD_ESTIMATE_PX = 72;
const CARD_GAP_PX = 8;
const CARDS_MARGIN_PX = 600;

/**
 * The cards of a column, those near the column's visible stretch drawn (spacers stand for the
 * rest), sortable among themselves and with other columns.
 */
export function ColumnCards({ column, cards, members, now, cardActions, activeCardId = null }: ColumnBodyProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const view = useScrollView(listRef, 'y', 800);
  const heights = useRef(new Map<string, number>());
  const [, remeasured] = useReducer((n: number) => n + 1, 0);
  const keep = activeCardId === null ? -1 : cards.findIndex((card) => card.id === activeCardId);
  const window = item_window(cards.length, (index) => heights.current.get(cards[index].id) ?? CARD_ESTIMATE_PX, CARD_GAP_PX, view.offset, view.size, CARDS_MARGIN_PX, keep);
  const drawn = cards.slice(window.start, window.end);
  // dnd-kit compares the ids item by item, so a new list of the same ids changes nothing.
  const ids = drawn.map((card) => card_drag_id(card.id));

  // Heights of the cards just drawn, for the spacers that stand for them once they scroll away.
  // Read when the drawn cards change, not on every draw: a drag redraws the column each frame
  // without changing a height, and reading layout then would force it frame after frame.
  useLayoutEffect(() => {
    let changed = false;
    for (const slot of listRef.current?.querySelectorAll<HTMLElement>(':scope > [data-card-id]') ?? []) {
      const id = slot.dataset.cardId!;
      if (heights.current.get(id) !== slot.offsetHeight) {
        heights.current.set(id, slot.offsetHeight);
        changed = true;
      }
    }
    if (changed) remeasured();
  }, [cards, window.start, window.end]);

  return (
    <div className="board-column__cards" ref={listRef}>
      {window.before > 0 ? <div className="board-column__spacer" style={{ height: window.before }} aria-hidden="true" /> : null}
      <SortableContext items={ids} strategy={verticalListSortingStrategy}>
        {drawn.map((card) => (
          <SortableCard key={card.id} card={card} columnId={column.id} members={members} now={now} actions={cardActions} />
        ))}
      </SortableContext>
      {window.after > 0 ? <div className="board-column__spacer" style={{ height: window.after }} aria-hidden="true" /> : null}
      {cards.length === 0 ? <p className="board-column__empty">Перетащите сюда карточку или создайте новую.</p> : null}
    </div>
  );
}

type ColumnProps = ColumnBodyProps & { actions: ColumnActions; isNarrow: boolean };

export const SortableColumn = memo(function SortableColumn({ column, cards, members, now, cardActions, actions, isNarrow, activeCardId }: ColumnProps) {
  const data: DragData = { kind: 'column' };
  const { setNodeRef, setActivatorNodeRef, attributes, listeners, transform, transition, isDragging } = useSortable({ id: column_drag_id(column.id), data });
  const style: CSSProperties = { transform: CSS.Translate.toString(transform), transition };
  return (
    <section
      ref={setNodeRef}
      style={style}
      className={isDragging ? 'board-column board-column--dragged' : 'board-column'}
      aria-label={column.name}
      data-column-id={column.id}
    >
      <ColumnHead column={column} count={cards.length} actions={actions} isNarrow={isNarrow} handle={{ ref: setActivatorNodeRef, props: { ...attributes, ...listeners } }} />
      <ColumnCards column={column} cards={cards} members={members} now={now} cardActions={cardActions} activeCardId={activeCardId} />
    </section>
  );
});

type HeadProps = {
  column: Column;
  count: number;
  actions?: ColumnActions;
  isNarrow: boolean;
  handle?: { ref: (element: HTMLElement | null) => void; props: object };
};

export function ColumnHead({ column, count, actions, isNarrow, handle }: HeadProps) {
  return (
    <header className="board-column__head" ref={handle?.ref} {...handle?.props} aria-label={`Колонка «${column.name}»`}>
      <span className="board-column__name" title={column.name} dir="auto">
        {cut_text(column.name, isNarrow ? 18 : 28)}
      </span>
      <span className="board-column__count">{count}</span>
      {actions ? (
        <span className="board-column__tools" onPointerDown={stop_press} onKeyDown={(event) => event.stopPropagation()}>
          <button type="button" className="board-column__add" aria-label="Добавить карточку" title="Добавить карточку" onClick={() => actions.onAddCard(column)}>
            <MaskIcon name="plus" size={16} />
          </button>
          <DropdownMenu
            title="Меню колонки"
            items={[
              { id: 'rename', label: 'Переименовать', onSelect: () => actions.onRename(column) },
              { id: 'delete', label: 'Удалить колонку', danger: true, onSelect: () => actions.onDelete(column) },
            ]}
          />
        </span>
      ) : null}
    </header>
  );
}

/** The drag overlay draws a column's first cards, as many as a window shows. */
const PREVIEW_CARDS = 12;

/** What the drag overlay shows while a column is dragged: the column with its cards. */
export function ColumnPreview({ column, cards, members, now }: Omit<ColumnBodyProps, 'cardActions'>) {
  return (
    <section className="board-column board-column--overlay" aria-hidden="true">
      <ColumnHead column={column} count={cards.length} isNarrow={false} />
      <div className="board-column__cards">
        {cards.slice(0, PREVIEW_CARDS).map((card) => (
          <div key={card.id} className="board-card-slot">
            <CardFace card={card} assignee={member_by_id(members, card.assignees[0] ?? card.assignee_id)} now={now} />
          </div>
        ))}
      </div>
    </section>
  );
}
