// One board on screen (`board_view`): its header and menu, the strip of columns with drag and
// drop, the dialogs that create and rename columns and cards, and the card editor over it.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { create_card, create_column, delete_card, delete_column, update_column, type BoardSource } from '../api/boardApi';
import type { BoardCard, BoardColumn } from '../model/records';
import type { CardEditorServices } from '../editor/CardEditor';
import { BoardHeader, type BoardHeading } from './BoardHeader';
import type { CardActions, ColumnActions } from './BoardColumn';
import { BoardStrip } from './BoardStrip';
import type { MemberOption } from './members';
import { PromptDialog, type PromptSpec } from './PromptDialog';
import { useBoardSession } from './useBoardSession';
import { useFirstCard } from './useFirstCard';
import { useNarrowCardHistory } from './useNarrowCardHistory';
import { useNow } from './useNow';
import './BoardView.css';

const CardEditor = lazy(() => import('../editor/CardEditor').then((module) => ({ default: module.CardEditor })));

export type BoardPlace = { kind: 'workspace'; workspaceId: string; topicId: string } | { kind: 'vault'; vaultId: string };

export type BoardViewProps = {
  place: BoardPlace;
  /** The board's id as the topic or vault names it; the first answer names it too. */
  boardId: string | null;
  heading: BoardHeading;
  currentUserId: string;
  members: readonly MemberOption[];
  isNarrow: boolean;
  onBack?: () => void;
  /** Offered for kanban topics and board vaults; it asks before deleting. */
  onDeleteBoard?: () => void;
  /** A topic board whose privacy the user may change. */
  onEditPrivacy?: () => void;
  /** A card to open once the board has loaded (a deep link), and word that it was handled. */
  firstCardId?: string | null;
  onFirstCardHandled?: () => void;
  editorServices: CardEditorServices;
  confirm?: (text: string) => boolean;
};

function source_of(place: BoardPlace): BoardSource {
  return place.kind === 'workspace' ? { kind: 'topic', workspaceId: place.workspaceId, topicId: place.topicId } : { kind: 'vault', vaultId: place.vaultId };
}

const error_text = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function BoardView(props: BoardViewProps) {
  const { place, heading, currentUserId, members, isNarrow, onBack, onDeleteBoard, onEditPrivacy, editorServices, confirm = (text) => window.confirm(text) } = props;
  const source = useMemo(() => source_of(place), [place]);
  const { session, state, boardId } = useBoardSession(source, props.boardId);
  const now = useNow();
  const [openCardId, setOpenCardId] = useState<string | null>(null);
  const [prompt, setPrompt] = useState<PromptSpec | null>(null);
  const [isBusy, setBusy] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);
  const dragEndedAt = useRef(0);

  useEffect(() => setOpenCardId(null), [source]);
  const narrowHistory = useNarrowCardHistory(isNarrow, openCardId, () => setOpenCardId(null));
  const openCard = useCallback(
    (cardId: string) => {
      setOpenCardId(cardId);
      narrowHistory.opened(cardId);
    },
    [narrowHistory],
  );
  useFirstCard(state.cards, props.firstCardId ?? null, openCard, props.onFirstCardHandled);

  // A drop's pointer-up may land on the card it started from; that is no click.
  useEffect(() => {
    if (state.drag === null) dragEndedAt.current = performance.now();
  }, [state.drag]);
  const dragRef = useRef(state.drag);
  dragRef.current = state.drag;

  /** Runs a column or card call with the busy flag, then reloads the board. */
  const busyCall = useCallback(
    async (call: () => Promise<unknown>) => {
      setBusy(true);
      try {
        await call();
        await session.reload();
      } finally {
        setBusy(false);
      }
    },
    [session],
  );
  const reportFailure = useCallback((call: () => Promise<unknown>) => {
    setActionError(null);
    call().catch((error: unknown) => setActionError(error_text(error)));
  }, []);
  const withBoard = useCallback(() => {
    if (!boardId) throw new Error('Нет данных');
    return boardId;
  }, [boardId]);

  const cardActions = useMemo<CardActions>(
    () => ({
      onOpen: (card: BoardCard) => {
        if (dragRef.current !== null || performance.now() - dragEndedAt.current < 100) return;
        openCard(card.id);
      },
      onToggleDone: (card: BoardCard) => void session.setDone(card.id, !card.is_done),
      onDelete: (card: BoardCard) => {
        if (!confirm('Удалить карточку?')) return;
        reportFailure(() =>
          busyCall(async () => {
            await delete_card(withBoard(), card.id);
            setOpenCardId((open) => (open === card.id ? null : open));
          }),
        );
      },
    }),
    [busyCall, confirm, openCard, reportFailure, session, withBoard],
  );

  const columnActions = useMemo<ColumnActions>(
    () => ({
      onAddCard: (column: BoardColumn) =>
        setPrompt({
          title: 'Новая карточка',
          fieldLabel: 'Название карточки',
          button: 'Создать',
          placeholder: 'Что нужно сделать?',
          maxLength: 512,
          submit: (title) => busyCall(() => create_card(withBoard(), column.id, title, place.kind === 'vault' ? currentUserId : undefined)),
        }),
      onRename: (column: BoardColumn) =>
        setPrompt({
          title: 'Переименовать колонку',
          fieldLabel: 'Название колонки',
          button: 'Сохранить',
          initialValue: column.name,
          maxLength: 128,
          submit: (name) => busyCall(() => update_column(withBoard(), column.id, { name })),
        }),
      onDelete: (column: BoardColumn) => {
        if (!confirm('Удалить колонку? Карточки в этой колонке будут удалены.')) return;
        reportFailure(() => busyCall(() => delete_column(withBoard(), column.id)));
      },
    }),
    [busyCall, confirm, currentUserId, place.kind, reportFailure, withBoard],
  );

  const addColumn = () =>
    setPrompt({
      title: 'Новая колонка',
      fieldLabel: 'Название колонки',
      button: 'Создать',
      placeholder: 'Например, Бэклог',
      maxLength: 128,
      submit: (name) => busyCall(() => create_column(withBoard(), name)),
    });

  const menuItems = [
    { id: 'add-column', label: 'Добавить столбец', disabled: isBusy || !boardId, onSelect: addColumn },
    ...(onEditPrivacy ? [{ id: 'privacy', label: 'Настройки приватности', onSelect: onEditPrivacy }] : []),
    ...(onDeleteBoard ? [{ id: 'delete', label: 'Удалить доску', danger: true, onSelect: onDeleteBoard }] : []),
  ];

  const openCardRecord = openCardId ? (state.cards.find((card) => card.id === openCardId) ?? null) : null;
  let body: ReactNode;
  if (state.error !== null) {
    body = <p className="kanban-board__status kanban-board__status--error">{state.error || 'Нет данных'}</p>;
  } else if (state.snapshot === null) {
    body = <p className="kanban-board__status">Загрузка…</p>;
  } else {
    body = (
      <BoardStrip session={session} state={state} members={members} now={now} isNarrow={isNarrow} cardActions={cardActions} columnActions={columnActions} />
    );
  }

  return (
    <div className={isNarrow ? 'kanban-board kanban-board--narrow' : 'kanban-board'} data-board-id={boardId ?? undefined}>
      <BoardHeader heading={heading} isNarrow={isNarrow} menuItems={menuItems} onBack={onBack} />
      {actionError ? (
        <p className="kanban-board__error" role="alert">
          {actionError}
        </p>
      ) : null}
      {body}
      {prompt ? <PromptDialog spec={prompt} onClose={() => setPrompt(null)} /> : null}
      {openCardRecord && boardId ? (
        <Suspense fallback={null}>
          <CardEditor
            place={place}
            boardId={boardId}
            card={openCardRecord}
            members={members}
            currentUserId={currentUserId}
            services={editorServices}
            onClose={() => {
              setOpenCardId(null);
              narrowHistory.closed();
            }}
            onDelete={() =>
              reportFailure(() =>
                busyCall(async () => {
                  await delete_card(boardId, openCardRecord.id);
                  setOpenCardId(null);
                }),
              )
            }
            onSaved={() => void session.reload()}
          />
        </Suspense>
      ) : null}
    </div>
  );
}
