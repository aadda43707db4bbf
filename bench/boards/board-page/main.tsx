// A board of many columns and cards in the app's own board strip (its drag and drop, sortable
// lists and card faces over a real board session), against the floor of the same cards as plain
// elements. The service is out of the picture: the session's calls answer at once.
import '../../../web/src/shell/styles/fonts.css';
import '../../../web/src/shell/styles/tokens.css';
import '../../../web/src/shell/styles/app.css';
import '../../../web/src/boards/view/BoardView.css';
import { createRoot, type Root } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { useSyncExternalStore } from 'react';
import { BoardSession } from '../../../web/src/boards/model/boardSession';
import type { Board } from '../../../web/src/boards/model/records';
import { BoardStrip } from '../../../web/src/boards/view/BoardStrip';
import type { CardActions, ColumnActions } from '../../../web/src/boards/view/BoardColumn';
import { mount_bare_board } from './bareBoard';
import { big_board } from './boardData';

export type Variant = 'app' | 'bare';

const root = document.getElementById('root')!;
let unmount: (() => void) | null = null;
const noop = () => undefined;
const cardActions: CardActions = { onOpen: noop, onDelete: noop, onToggleDone: noop };
const columnActions: ColumnActions = { onAddCard: noop, onRename: noop, onDelete: noop };

function AppBoard({ session }: { session: BoardSession }) {
  const state = useSyncExternalStore(session.subscribe, session.getState);
  return (
    <div className="kanban-board" style={{ height: '100%' }}>
      <BoardStrip session={session} state={state} members={[]} now={Date.now()} isNarrow={false} cardActions={cardActions} columnActions={columnActions} />
    </div>
  );
}

/** Resolves after the frame that paints the board's first card, in ms after `since`. */
function painted(selector: string, since: number): Promise<number> {
  return new Promise((resolve) => {
    const check = () => {
      if (!document.querySelector(selector)) return void requestAnimationFrame(check);
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now() - since);
      channel.port2.postMessage(null);
    };
    requestAnimationFrame(check);
  });
}

let board: Board | null = null;
let frames: number[] = [];
let recording = false;

function record(at: number, last: number) {
  if (!recording) return;
  frames.push(at - last);
  requestAnimationFrame((next) => record(next, at));
}

const boardBench = {
  prepare(columns: number, cards: number) {
    board = big_board(columns, cards);
  },
  /** Mounts the variant and resolves with the ms to the first painted card. */
  async mount(variant: Variant): Promise<number> {
    unmount?.();
    const data = board!;
    const since = performance.now();
    if (variant === 'bare') {
      unmount = mount_bare_board(root, data);
      return painted('.bare-card', since);
    }
    const session = new BoardSession({ load: async () => data, moveCard: async () => ({}), setColumnPosition: async () => ({}), setCardDone: async () => ({}) });
    const reactRoot: Root = createRoot(root);
    flushSync(() => reactRoot.render(<AppBoard session={session} />));
    void session.reload();
    unmount = () => reactRoot.unmount();
    return painted('.board-card', since);
  },
  /** The centre of the first card (or plain card) of a column, for the pointer to press. */
  cardCentre(variant: Variant, columnIndex: number): { x: number; y: number } {
    const columns = document.querySelectorAll(variant === 'app' ? '.board-column' : '.bare-column');
    const card = columns[columnIndex]?.querySelector(variant === 'app' ? '.board-card' : '.bare-card');
    const box = card!.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  },
  startFrames() {
    frames = [];
    recording = true;
    requestAnimationFrame((at) => requestAnimationFrame((next) => record(next, at)));
  },
  stopFrames(): number[] {
    recording = false;
    return frames;
  },
  unmount() {
    unmount?.();
    unmount = null;
  },
};

declare global {
  interface Window {
    boardBench: typeof boardBench;
  }
}
window.boardBench = boardBench;
