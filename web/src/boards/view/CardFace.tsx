// A card as the board shows it: label chips, the completion toggle, the title, a snippet of the
// description, and a footer with the due date, counts, checklist progress and the assignee.
// The toggle and the trash button take the press for themselves, so they never start a drag.
import { memo, type PointerEvent } from 'react';
import { AvatarImage, MaskIcon } from '../../ui';
import { checklist_progress, due_label, is_overdue, short_time_label } from '../model/cardText';
import type { BoardCard } from '../model/records';
import { CompletionBurst, useCompletionBurst } from './CompletionBurst';
import type { MemberOption } from './members';

type Props = {
  card: BoardCard;
  assignee: MemberOption | null;
  now: number;
  /** Without it (the drag overlay) the card has no trash button. */
  onDelete?: (card: BoardCard) => void;
  onToggleDone?: (card: BoardCard) => void;
};

const stop_press = (event: PointerEvent) => event.stopPropagation();

export const CardFace = memo(function CardFace({ card, assignee, now, onDelete, onToggleDone }: Props) {
  const isBursting = useCompletionBurst(card.is_done);
  const snippet = card.description?.trim() ?? '';
  const checklist = checklist_progress(card.checklist);
  const toggleLabel = card.is_done ? 'Снять завершение' : 'Завершить';
  const assigneeId = card.assignees[0] ?? card.assignee_id;
  return (
    <div className={card.is_done ? 'board-card board-card--done' : 'board-card'}>
      {card.labels.length > 0 ? (
        <div className="board-card__labels">
          {card.labels.map((label) => (
            <span key={label.id} className="board-card__label" style={{ background: label.color }} title={label.text} />
          ))}
        </div>
      ) : null}
      <div className="board-card__main">
        <button
          type="button"
          className={card.is_done ? 'board-card__toggle board-card__toggle--done' : 'board-card__toggle'}
          aria-label={toggleLabel}
          title={toggleLabel}
          aria-pressed={card.is_done}
          disabled={!onToggleDone}
          onPointerDown={stop_press}
          onClick={(event) => {
            event.stopPropagation();
            onToggleDone?.(card);
          }}
        >
          {card.is_done ? <MaskIcon name="check" size={12} /> : null}
          {isBursting ? <CompletionBurst /> : null}
        </button>
        <span className="board-card__title" dir="auto">
          {card.title}
        </span>
        {onDelete ? (
          <button
            type="button"
            className="board-card__delete"
            aria-label="Удалить карточку"
            title="Удалить карточку"
            onPointerDown={stop_press}
            onClick={(event) => {
              event.stopPropagation();
              onDelete(card);
            }}
          >
            <MaskIcon name="trash-2" size={14} />
          </button>
        ) : null}
      </div>
      {snippet ? (
        <p className="board-card__snippet" dir="auto">
          {snippet}
        </p>
      ) : null}
      <CardFooter card={card} assigneeId={assigneeId} assignee={assignee} now={now} checklist={checklist} />
    </div>
  );
});

type FooterProps = {
  card: BoardCard;
  assigneeId: string | null;
  assignee: MemberOption | null;
  now: number;
  checklist: ReturnType<typeof checklist_progress>;
};

function CardFooter({ card, assigneeId, assignee, now, checklist }: FooterProps) {
  const hasFooter =
    card.due_at !== null || card.comments_count > 0 || card.attachments_images_count > 0 || card.attachments_files_count > 0 || checklist.total > 0 || assigneeId;
  if (!hasFooter) return null;
  const overdue = is_overdue(card.due_at, card.is_done, now);
  return (
    <div className="board-card__footer">
      {card.due_at !== null ? (
        <span className={overdue ? 'board-card__due board-card__due--overdue' : 'board-card__due'} title={short_time_label(card.due_at)}>
          <MaskIcon name="calendar" size={12} />
          {due_label(card.due_at)}
        </span>
      ) : null}
      <Count icon="message-circle" label="Комментарии" count={card.comments_count} />
      <Count icon="image" label="Изображения" count={card.attachments_images_count} />
      <Count icon="paperclip" label="Файлы" count={card.attachments_files_count} />
      {checklist.total > 0 ? (
        <span className={checklist.isComplete ? 'board-card__meta board-card__meta--complete' : 'board-card__meta'} title="Чек-лист">
          <MaskIcon name="square-check" size={12} />
          {checklist.done}/{checklist.total}
        </span>
      ) : null}
      {assigneeId ? (
        <span className="board-card__assignee" title={assignee?.username ?? 'Участник'}>
          <AvatarImage sources={assignee?.avatar ?? null} name={assignee?.username ?? 'Участник'} />
        </span>
      ) : null}
    </div>
  );
}

function Count({ icon, label, count }: { icon: string; label: string; count: number }) {
  if (count <= 0) return null;
  return (
    <span className="board-card__meta" title={label} aria-label={`${label}: ${count}`}>
      <MaskIcon name={icon} size={12} />
      {count}
    </span>
  );
}
