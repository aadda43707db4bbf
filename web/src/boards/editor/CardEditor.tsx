// The card editor ("Редактор карточки"): one card of the board, saved by itself. Title,
// completion, assignee, labels, due date, description and checklist go to the service in one
// PATCH shortly after each change; checklist items, comments and files have calls of their own.
import { useCallback, useEffect, useRef, useState, type ComponentType } from 'react';
import { effective_api_origin } from '../../shell';
import { MaskIcon } from '../../ui';
import { is_overdue } from '../model/cardText';
import type { BoardCard } from '../model/records';
import type { MemberOption } from '../view/members';
import type { BoardPlace } from '../view/BoardView';
import { CompletionBurst, useCompletionBurst } from '../view/CompletionBurst';
import { AssigneePicker } from './AssigneePicker';
import { AttachmentsSection, type ShownImage } from './AttachmentsSection';
import { ChecklistSection } from './ChecklistSection';
import { CommentsSection } from './CommentsSection';
import { DescriptionField } from './DescriptionField';
import { DueDatePicker } from './DueDatePicker';
import { LabelSwatches } from './LabelSwatches';
import { SYNC_ERROR_HEADING, useCardDraft } from './useCardDraft';
import { useCardThreads } from './useCardThreads';
import { useCopyCardLink } from './useCopyCardLink';
import './CardEditor.css';

export type CardEditorServices = {
  /** Message text as the chat shows it (links, line breaks). */
  MessageText: ComponentType<{ text: string }>;
  /** The image viewer, with saving. */
  ImageViewer: ComponentType<{ url: string; name: string; onClose(): void }>;
  saveFileFromUrl(url: string, fileName: string): Promise<unknown>;
};

export type CardEditorProps = {
  place: BoardPlace;
  boardId: string;
  card: BoardCard;
  members: readonly MemberOption[];
  currentUserId: string;
  services: CardEditorServices;
  onClose(): void;
  onDelete(): void;
  onSaved(): void;
};

export function CardEditor({ place, boardId, card, members, currentUserId, services, onClose, onDelete, onSaved }: CardEditorProps) {
  const { draft, change, isSaving, saveError } = useCardDraft(boardId, card, onSaved);
  const threads = useCardThreads(place, boardId, card.id, onSaved);
  const [image, setImage] = useState<ShownImage | null>(null);
  const copyLink = useCopyCardLink(card.id);
  const now = Date.now();
  const isBursting = useCompletionBurst(draft.is_done);

  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const canEscape = !isSaving && !threads.isUploading && !threads.isSendingComment && image === null;
  const canEscapeRef = useRef(canEscape);
  canEscapeRef.current = canEscape;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || !canEscapeRef.current) return;
      closeRef.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  const setField = useCallback(<K extends keyof BoardCard>(key: K, value: BoardCard[K]) => change((current) => ({ ...current, [key]: value })), [change]);
  const assigneeId = draft.assignees[0] ?? null;
  const toggleLabel = draft.is_done ? 'Снять завершение' : 'Завершить';
  const { MessageText, ImageViewer } = services;

  return (
    <>
    <div className="card-editor__backdrop" onClick={onClose}>
      <div className="card-editor" role="dialog" aria-modal="true" aria-label="Редактор карточки" onClick={(event) => event.stopPropagation()}>
        <div className="card-editor__top">
          <button
            type="button"
            className={draft.is_done ? 'card-editor__done card-editor__done--on' : 'card-editor__done'}
            aria-pressed={draft.is_done}
            onClick={() => setField('is_done', !draft.is_done)}
          >
            <MaskIcon name="check" size={14} />
            {toggleLabel}
            {isBursting ? <CompletionBurst /> : null}
          </button>
          {place.kind === 'workspace' ? (
            <button type="button" className="card-editor__button" onClick={() => copyLink.copy(place, effective_api_origin())}>
              {copyLink.label}
            </button>
          ) : null}
          <button type="button" className="card-editor__close" aria-label="Закрыть" title="Закрыть" onClick={onClose}>
            <MaskIcon name="x" size={16} />
          </button>
        </div>
        <input
          className={draft.is_done ? 'card-editor__title card-editor__title--done' : 'card-editor__title'}
          value={draft.title}
          placeholder="Без названия"
          maxLength={512}
          aria-label="Название карточки"
          onChange={(event) => setField('title', event.target.value)}
        />
        {saveError ? (
          <div className="card-editor__error" role="alert">
            <div>{SYNC_ERROR_HEADING}</div>
            <div>{saveError}</div>
          </div>
        ) : null}
        {threads.error || copyLink.error ? (
          <p className="card-editor__error" role="alert">
            {threads.error ?? copyLink.error}
          </p>
        ) : null}
        <div className="card-editor__body">
          <div className="card-editor__main">
            <section className="card-editor__section" aria-label="Описание">
              <h3 className="card-editor__heading">{'// ОПИСАНИЕ'}</h3>
              <DescriptionField description={draft.description} MessageText={MessageText} onChange={(text) => setField('description', text)} />
            </section>
            <ChecklistSection boardId={boardId} card={draft} change={change} onSaved={onSaved} onError={threads.setError} />
            <AttachmentsSection threads={threads} saveFileFromUrl={services.saveFileFromUrl} onOpenImage={setImage} />
            <CommentsSection threads={threads} members={members} currentUserId={currentUserId} />
          </div>
          <aside className="card-editor__side">
            <div className="card-editor__field">
              <span className="card-editor__label">УЧАСТНИКИ</span>
              <AssigneePicker
                assigneeId={assigneeId}
                members={members}
                onChoose={(userId) => change((current) => ({ ...current, assignees: userId ? [userId] : [], assignee_id: userId }))}
              />
            </div>
            <div className="card-editor__field">
              <span className="card-editor__label">МЕТКИ</span>
              <LabelSwatches boardId={boardId} labels={draft.labels} onChange={(update) => change((current) => ({ ...current, labels: update(current.labels) }))} onError={threads.setError} />
            </div>
            <div className="card-editor__field">
              <span className="card-editor__label">СРОК</span>
              <DueDatePicker dueAt={draft.due_at} isOverdue={is_overdue(draft.due_at, false, now)} onChange={(dueAt) => setField('due_at', dueAt)} />
            </div>
            <button type="button" className="card-editor__delete" disabled={isSaving} onClick={onDelete}>
              УДАЛИТЬ КАРТОЧКУ
            </button>
          </aside>
        </div>
      </div>
    </div>
    {image ? <ImageViewer url={image.url} name={image.name} onClose={() => setImage(null)} /> : null}
    </>
  );
}
