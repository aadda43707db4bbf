// The card's checklist: progress, items that tick, drag by their handle and go, and the field
// that adds one. Ticks and reorders show at once; a failure shows its text and the tick stays.
import { closestCenter, DndContext, KeyboardSensor, PointerSensor, TouchSensor, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { arrayMove, SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { useRef, useState, type KeyboardEvent } from 'react';
import { MaskIcon } from '../../ui';
import { add_checklist_item, delete_checklist_item, update_checklist_item } from '../api/boardApi';
import { checklist_progress } from '../model/cardText';
import { ordered_checklist } from '../model/ordering';
import type { BoardCard, ChecklistItem } from '../model/records';

type Props = {
  boardId: string;
  card: BoardCard;
  change(update: (card: BoardCard) => BoardCard): void;
  onSaved(): void;
  onError(text: string): void;
};

const error_text = (error: unknown) => (error instanceof Error ? error.message : String(error));

function ItemRow({ item, onTick, onRemove }: { item: ChecklistItem; onTick(item: ChecklistItem): void; onRemove(item: ChecklistItem): void }) {
  const { setNodeRef, setActivatorNodeRef, attributes, listeners, transform, transition, isDragging } = useSortable({ id: item.id });
  return (
    <li
      ref={setNodeRef}
      className={isDragging ? 'card-checklist__item card-checklist__item--dragged' : 'card-checklist__item'}
      style={{ transform: CSS.Translate.toString(transform), transition }}
    >
      <button type="button" className="card-checklist__handle" ref={setActivatorNodeRef} aria-label="Перетащить пункт" title="Перетащить пункт" {...attributes} {...listeners}>
        <MaskIcon name="grip-vertical" size={14} />
      </button>
      <label className="card-checklist__tick">
        <input type="checkbox" checked={item.done} onChange={() => onTick(item)} />
        <span className={item.done ? 'card-checklist__text card-checklist__text--done' : 'card-checklist__text'} dir="auto">
          {item.text || 'Новый пункт'}
        </span>
      </label>
      <button type="button" className="card-checklist__remove" aria-label="Удалить пункт" title="Удалить пункт" onClick={() => onRemove(item)}>
        <MaskIcon name="x" size={14} />
      </button>
    </li>
  );
}

export function ChecklistSection({ boardId, card, change, onSaved, onError }: Props) {
  const [draft, setDraft] = useState('');
  const inputRef = useRef<HTMLInputElement>(null);
  const items = ordered_checklist(card.checklist);
  const progress = checklist_progress(items);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 250, tolerance: 8 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const setItems = (update: (items: ChecklistItem[]) => ChecklistItem[]) => change((current) => ({ ...current, checklist: update(current.checklist) }));
  const run = (call: Promise<unknown>) =>
    call.then(onSaved, (error: unknown) => {
      onError(error_text(error));
    });

  const add = () => {
    const text = draft.trim();
    inputRef.current?.focus();
    if (!text) return;
    void run(
      add_checklist_item(boardId, card.id, text).then((item) => {
        setItems((list) => [...list, item]);
        setDraft('');
        inputRef.current?.focus();
      }),
    );
  };
  const tick = (item: ChecklistItem) => {
    const done = !item.done;
    setItems((list) => list.map((entry) => (entry.id === item.id ? { ...entry, done } : entry)));
    void run(update_checklist_item(boardId, card.id, item.id, { done }));
  };
  const remove = (item: ChecklistItem) =>
    void run(
      delete_checklist_item(boardId, card.id, item.id).then(() => setItems((list) => list.filter((entry) => entry.id !== item.id))),
    );
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = items.findIndex((item) => item.id === active.id);
    const to = items.findIndex((item) => item.id === over.id);
    if (from < 0 || to < 0) return;
    const renumbered = arrayMove(items, from, to).map((item, index) => ({ ...item, position: index + 1 }));
    setItems(() => renumbered);
    void run(Promise.all(renumbered.map((item) => update_checklist_item(boardId, card.id, item.id, { position: item.position }))));
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      add();
    }
  };

  return (
    <section className="card-editor__section card-checklist" aria-label="Чек-лист">
      <h3 className="card-editor__heading">
        {'// ЧЕК-ЛИСТ'}
        <span className="card-checklist__progress-text">
          {progress.done}/{progress.total} · {progress.percent}%
        </span>
      </h3>
      <div className="card-checklist__bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress.percent}>
        <span className="card-checklist__bar-fill" style={{ width: `${progress.percent}%` }} />
      </div>
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={items.map((item) => item.id)} strategy={verticalListSortingStrategy}>
          <ul className="card-checklist__items">
            {items.map((item) => (
              <ItemRow key={item.id} item={item} onTick={tick} onRemove={remove} />
            ))}
          </ul>
        </SortableContext>
      </DndContext>
      <div className="card-checklist__new">
        <input
          ref={inputRef}
          className="card-editor__input"
          value={draft}
          placeholder="+ добавить пункт"
          maxLength={512}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <button type="button" className="card-editor__button" onClick={add}>
          Добавить
        </button>
      </div>
    </section>
  );
}
