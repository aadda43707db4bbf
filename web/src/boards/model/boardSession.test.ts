import { describe, expect, it } from 'vitest';
import { BoardSession, type BoardSessionCalls } from './boardSession';
import type { Board, BoardCard } from './records';

function card(id: string, column_id: string, position: number): BoardCard {
  return {
    id,
    column_id,
    title: id,
    description: null,
    position,
    created_at: 0,
    is_done: false,
    assignee_id: null,
    assignees: [],
    labels: [],
    checklist: [],
    color_variant: null,
    due_at: null,
    comments_count: 0,
    attachments_images_count: 0,
    attachments_files_count: 0,
  };
}

function board(cards: BoardCard[], columns = ['a', 'b']): Board {
  return { id: 'board', columns: columns.map((id, position) => ({ id, name: id, position })), cards };
}

type Deferred<T> = { promise: Promise<T>; resolve(value: T): void; reject(error: Error): void };
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Calls whose answers the test gives by hand, in the order they were asked. */
class FakeCalls implements BoardSessionCalls {
  loads: Deferred<Board>[] = [];
  moves: { args: [string, string, number]; answer: Deferred<unknown> }[] = [];
  columnPatches: [string, number][] = [];
  columnAnswer: () => Promise<unknown> = () => Promise.resolve({});
  done: { args: [string, boolean]; answer: Deferred<unknown> }[] = [];

  load = () => {
    const answer = deferred<Board>();
    this.loads.push(answer);
    return answer.promise;
  };
  moveCard = (...args: [string, string, number]) => {
    const answer = deferred<unknown>();
    this.moves.push({ args, answer });
    return answer.promise;
  };
  setColumnPosition = (columnId: string, position: number) => {
    this.columnPatches.push([columnId, position]);
    return this.columnAnswer();
  };
  setCardDone = (...args: [string, boolean]) => {
    const answer = deferred<unknown>();
    this.done.push({ args, answer });
    return answer.promise;
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

async function opened(initial: Board) {
  const calls = new FakeCalls();
  const session = new BoardSession(calls);
  const first = session.reload();
  calls.loads[0].resolve(initial);
  await first;
  return { calls, session };
}

const positions = (session: BoardSession) => session.getState().cards.map((c) => `${c.id}@${c.column_id}:${c.position}`);

describe('board session', () => {
  const start = board([card('x', 'a', 1), card('y', 'a', 2), card('z', 'b', 1)]);

  it('shows a dropped card at once, sends the move, and applies the reload that follows', async () => {
    const { calls, session } = await opened(start);
    session.dragStart('card', 'x');
    session.dragOver({ kind: 'column', id: 'b' });
    expect(positions(session)).toContain('x@b:2');
    const done = session.drop({ kind: 'card', id: 'x' });
    expect(calls.moves[0].args).toEqual(['x', 'b', 2]);
    expect(session.getState().drag).toBeNull();
    calls.moves[0].answer.resolve({});
    await settle();
    calls.loads[1].resolve(board([card('x', 'b', 2), card('y', 'a', 2), card('z', 'b', 1)]));
    await done;
    expect(session.getState().snapshot?.cards.find((c) => c.id === 'x')?.column_id).toBe('b');
  });

  it('holds a live change during a drag and reloads once when the drag ends without a call', async () => {
    const { calls, session } = await opened(start);
    session.dragStart('card', 'y');
    session.onLiveChange();
    session.onLiveChange();
    expect(calls.loads).toHaveLength(1);
    await session.drop({ kind: 'card', id: 'y' }); // onto itself: nothing to send
    expect(calls.moves).toHaveLength(0);
    expect(calls.loads).toHaveLength(2);
  });

  it('holds a live change during a drag and reloads once after a cancel, restoring the lists', async () => {
    const { calls, session } = await opened(start);
    session.dragStart('card', 'x');
    session.dragOver({ kind: 'column', id: 'b' });
    session.onLiveChange();
    session.dragCancel();
    expect(positions(session)).toEqual(['x@a:1', 'y@a:2', 'z@b:1']);
    expect(calls.loads).toHaveLength(2);
  });

  it('lets the reload after the drop cover a change held during the drag', async () => {
    const { calls, session } = await opened(start);
    session.dragStart('card', 'x');
    session.onLiveChange();
    const done = session.drop({ kind: 'column', id: 'b' });
    calls.moves[0].answer.resolve({});
    await settle();
    expect(calls.loads).toHaveLength(2);
    calls.loads[1].resolve(start);
    await done;
    expect(calls.loads).toHaveLength(2);
  });

  it('never applies a reload answer under a running drag', async () => {
    const { calls, session } = await opened(start);
    session.onLiveChange();
    session.dragStart('card', 'x');
    session.dragOver({ kind: 'column', id: 'b' });
    calls.loads[1].resolve(board([]));
    await settle();
    expect(positions(session)).toContain('x@b:2');
    // The answer came too late for this drag: the drag's end loads again.
    session.dragCancel();
    expect(calls.loads).toHaveLength(3);
  });

  it('drops the reload answer of the first of two quick drops', async () => {
    const { calls, session } = await opened(start);
    session.dragStart('card', 'x');
    const first = session.drop({ kind: 'column', id: 'b' });
    calls.moves[0].answer.resolve({});
    await settle();
    session.dragStart('card', 'y');
    const second = session.drop({ kind: 'column', id: 'b' });
    // The first drop's reload answers with a board from before the second drop.
    calls.loads[1].resolve(board([card('x', 'b', 2), card('y', 'a', 2), card('z', 'b', 1)]));
    await first;
    expect(positions(session)).toContain('y@b:2');
    calls.moves[1].answer.resolve({});
    await settle();
    calls.loads[2].resolve(board([card('x', 'b', 2), card('y', 'b', 3), card('z', 'b', 1)]));
    await second;
    expect(session.getState().snapshot?.cards.find((c) => c.id === 'y')?.column_id).toBe('b');
  });

  it('restores the server state when a move fails, whatever drags came between', async () => {
    const { calls, session } = await opened(start);
    session.dragStart('card', 'x');
    const done = session.drop({ kind: 'column', id: 'b' });
    calls.moves[0].answer.reject(new Error('INVALID_INPUT'));
    await settle();
    calls.loads[1].resolve(start);
    await done;
    expect(positions(session)).toEqual(['x@a:1', 'y@a:2', 'z@b:1']);
    expect(session.getState().error).toBeNull();
  });

  it('shows a failed reload instead of the board', async () => {
    const { calls, session } = await opened(start);
    const done = session.reload();
    calls.loads[1].reject(new Error('board (500)'));
    await done;
    expect(session.getState().error).toBe('board (500)');
  });

  it('reorders columns at once and patches only the columns that moved', async () => {
    const { calls, session } = await opened(board([], ['a', 'b', 'c']));
    session.dragStart('column', 'c');
    const done = session.drop({ kind: 'column', id: 'a' });
    expect(session.getState().columns.map((c) => c.id)).toEqual(['c', 'a', 'b']);
    await settle();
    expect(calls.columnPatches).toEqual([
      ['c', 0],
      ['a', 1],
      ['b', 2],
    ]);
    calls.loads[1].resolve(board([], ['c', 'a', 'b']));
    await done;
    // Dropped where it was: nothing is sent.
    session.dragStart('column', 'a');
    await session.drop({ kind: 'column', id: 'a' });
    expect(calls.columnPatches).toHaveLength(3);
  });

  it('flips completion at once and follows it with a reload', async () => {
    const { calls, session } = await opened(start);
    const done = session.setDone('y', true);
    expect(session.getState().cards.find((c) => c.id === 'y')?.is_done).toBe(true);
    expect(session.getState().snapshot?.cards.find((c) => c.id === 'y')?.is_done).toBe(true);
    calls.done[0].answer.resolve({});
    await settle();
    expect(calls.loads).toHaveLength(2);
    calls.loads[1].resolve(start);
    await done;
  });

  it('ignores answers to calls made before the view let go', async () => {
    const { calls, session } = await opened(start);
    const done = session.reload();
    session.close();
    session.open();
    calls.loads[1].resolve(board([]));
    await done;
    expect(session.getState().cards).toHaveLength(3);
  });
});
