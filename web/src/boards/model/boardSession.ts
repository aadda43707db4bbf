// The state of one open board and the rules that keep it right while people drag: the last
// server snapshot, the working lists a drag changes before the server answers, and when a
// reload's answer may replace them.
//
// A drag counter is raised at every drag start and every drop. A reload remembers the counter
// when it starts and its answer is applied only if the counter still has that value, so a slow
// answer never overwrites a newer arrangement and a drag never has its lists swapped under it.
// A live change that arrives during a drag is held until the drag ends, and then costs one
// reload. Reloads that must restore the server's state after a failed call apply whatever the
// counter says, unless a drag runs, in which case they wait for its end like a live change.
import { arrayMove } from '@dnd-kit/sortable';
import { column_cards } from './ordering';
import { card_drop_position, column_position_patches, provisional_position, target_column, type DropTarget } from './positions';
import type { Board, BoardCard, BoardColumn } from './records';

export type DragKind = 'card' | 'column';

export type BoardSessionState = {
  /** The last board the server answered, or null before the first answer. */
  snapshot: Board | null;
  columns: BoardColumn[];
  cards: BoardCard[];
  /** The text of the last failed load; the view shows it instead of the board. */
  error: string | null;
  drag: { kind: DragKind; id: string } | null;
};

/** The calls a board session makes; the view hands in the board's own. */
export type BoardSessionCalls = {
  load(): Promise<Board>;
  moveCard(cardId: string, columnId: string, position: number): Promise<unknown>;
  setColumnPosition(columnId: string, position: number): Promise<unknown>;
  setCardDone(cardId: string, isDone: boolean): Promise<unknown>;
};

type ReloadRule = 'latest' | 'restore';

const INITIAL: BoardSessionState = { snapshot: null, columns: [], cards: [], error: null, drag: null };

export class BoardSession {
  private state: BoardSessionState = INITIAL;
  private readonly listeners = new Set<() => void>();
  private dragCounter = 0;
  private deferredReload = false;
  /** Reloads are numbered; an answer older than one already applied is dropped. */
  private reloadSeq = 0;
  private appliedSeq = 0;
  /** Raised when the view lets go, so that answers to its calls no longer apply. */
  private generation = 0;
  private isOpen = true;

  constructor(private readonly calls: BoardSessionCalls) {}

  readonly getState = (): BoardSessionState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The view shows the board (again): answers apply. */
  open(): void {
    this.isOpen = true;
  }

  /** The view let go: answers to calls made so far are dropped. */
  close(): void {
    this.isOpen = false;
    this.generation += 1;
  }

  private set(next: Partial<BoardSessionState>): void {
    if (!this.isOpen) return;
    this.state = { ...this.state, ...next };
    for (const listener of this.listeners) listener();
  }

  /** Loads the board; the answer applies under `rule`. Resolves once it was applied or dropped. */
  reload(rule: ReloadRule = 'latest', counter = this.dragCounter): Promise<void> {
    const seq = ++this.reloadSeq;
    const generation = this.generation;
    const apply = (next: Partial<BoardSessionState>) => {
      if (generation !== this.generation || seq < this.appliedSeq) return;
      if (this.state.drag !== null) {
        // Never under a running drag: the drag's end reloads again.
        this.deferredReload = true;
        return;
      }
      if (rule === 'latest' && counter !== this.dragCounter) return;
      this.appliedSeq = seq;
      this.set(next);
    };
    return this.calls.load().then(
      (board) => apply({ snapshot: board, columns: board.columns, cards: board.cards, error: null }),
      (error: unknown) => apply({ error: error instanceof Error && error.message ? error.message : 'Нет данных' }),
    );
  }

  /** A change the server announced. */
  onLiveChange(): void {
    if (this.state.drag !== null) this.deferredReload = true;
    else void this.reload();
  }

  dragStart(kind: DragKind, id: string): void {
    this.dragCounter += 1;
    this.set({ drag: { kind, id } });
  }

  /** A dragged card over another column moves there at once, at a provisional position. */
  dragOver(target: DropTarget | null): void {
    const drag = this.state.drag;
    if (drag?.kind !== 'card' || target === null) return;
    const cards = this.state.cards;
    const columnId = target_column(target, cards);
    const card = cards.find((c) => c.id === drag.id);
    if (!card || columnId === null || columnId === card.column_id) return;
    const others = column_cards(cards, columnId).filter((c) => c.id !== card.id);
    const overCardId = target.kind === 'card' && target.id !== card.id ? target.id : null;
    const position = provisional_position(others, overCardId);
    this.set({ cards: cards.map((c) => (c.id === card.id ? { ...c, column_id: columnId, position } : c)) });
  }

  dragCancel(): void {
    const snapshot = this.state.snapshot;
    this.set({ drag: null, columns: snapshot?.columns ?? [], cards: snapshot?.cards ?? [] });
    this.runDeferredReload();
  }

  /** Ends the drag over `target` (null: over nothing); resolves once its calls and reload ended. */
  drop(target: DropTarget | null): Promise<void> {
    const drag = this.state.drag;
    this.set({ drag: null });
    const hadDeferred = this.takeDeferred();
    const sent = drag && target ? (drag.kind === 'card' ? this.dropCard(drag.id, target) : this.dropColumn(drag.id, target)) : null;
    if (sent === null) {
      this.restoreWorkingLists();
      if (hadDeferred) void this.reload();
      return Promise.resolve();
    }
    return sent;
  }

  private dropCard(cardId: string, target: DropTarget): Promise<void> | null {
    const snapshot = this.state.snapshot;
    const dragged = snapshot?.cards.find((card) => card.id === cardId);
    if (!snapshot || !dragged) return null;
    const columnId = target_column(target, this.state.cards);
    if (columnId === null) return null;
    const others = column_cards(snapshot.cards, columnId).filter((card) => card.id !== cardId);
    const working = this.state.cards.find((card) => card.id === cardId);
    const position = card_drop_position({ dragged, target, columnId, others, working });
    if (position === null) return null;
    this.set({ cards: this.state.cards.map((c) => (c.id === cardId ? { ...c, column_id: columnId, position } : c)) });
    return this.afterCall(this.calls.moveCard(cardId, columnId, position));
  }

  private dropColumn(columnId: string, target: DropTarget): Promise<void> | null {
    const columns = this.state.columns;
    const targetId = target_column(target, this.state.cards);
    const from = columns.findIndex((column) => column.id === columnId);
    const to = columns.findIndex((column) => column.id === targetId);
    if (!this.state.snapshot || from < 0 || to < 0 || from === to) return null;
    const ordered = arrayMove(columns, from, to);
    this.set({ columns: ordered });
    const patches = column_position_patches(ordered);
    return this.afterCall(Promise.all(patches.map((patch) => this.calls.setColumnPosition(patch.id, patch.position))));
  }

  /** Completion from the card face: shown at once, then saved and reloaded. */
  setDone(cardId: string, isDone: boolean): Promise<void> {
    const flip = (cards: BoardCard[]) => cards.map((card) => (card.id === cardId ? { ...card, is_done: isDone } : card));
    const snapshot = this.state.snapshot;
    this.set({ cards: flip(this.state.cards), snapshot: snapshot ? { ...snapshot, cards: flip(snapshot.cards) } : snapshot });
    return this.calls.setCardDone(cardId, isDone).then(
      () => this.reload(),
      () => this.reload('restore'),
    );
  }

  /** A drop's call: its reload belongs to this drop and covers a change held during the drag. */
  private afterCall(call: Promise<unknown>): Promise<void> {
    this.dragCounter += 1;
    const counter = this.dragCounter;
    return call.then(
      () => this.reload('latest', counter),
      () => this.reload('restore'),
    );
  }

  private takeDeferred(): boolean {
    const had = this.deferredReload;
    this.deferredReload = false;
    return had;
  }

  private runDeferredReload(): void {
    if (this.takeDeferred()) void this.reload();
  }

  private restoreWorkingLists(): void {
    const snapshot = this.state.snapshot;
    if (snapshot) this.set({ columns: snapshot.columns, cards: snapshot.cards });
  }
}
