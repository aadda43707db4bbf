// One board session per board on screen: loaded when the view mounts or names another board,
// reloaded when the service announces a change, and dropped with the view.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { load_board, move_card, update_card, update_column, type BoardSource } from '../api/boardApi';
import { watch_board } from '../live/boardChanges';
import { BoardSession, type BoardSessionState } from '../model/boardSession';

function source_key(source: BoardSource): string {
  switch (source.kind) {
    case 'topic':
      return `t:${source.workspaceId}:${source.topicId}`;
    case 'vault':
      return `v:${source.vaultId}`;
    case 'board':
      return `b:${source.boardId}`;
  }
}

/**
 * The session of the board `source` names. `knownBoardId` addresses the calls until an answer
 * names the board itself.
 */
export function useBoardSession(source: BoardSource, knownBoardId: string | null): { session: BoardSession; state: BoardSessionState; boardId: string | null } {
  const key = source_key(source);
  const session = useMemo(() => {
    // Calls address the board by the id the last answer gave, else the one the caller knew.
    const required_id = (): string => {
      const boardId = created.getState().snapshot?.id ?? knownBoardId;
      if (!boardId) throw new Error('Нет данных');
      return boardId;
    };
    const created: BoardSession = new BoardSession({
      load: () => load_board(source),
      moveCard: async (cardId, columnId, position) => move_card(required_id(), cardId, columnId, position),
      setColumnPosition: async (columnId, position) => update_column(required_id(), columnId, { position }),
      setCardDone: async (cardId, isDone) => update_card(required_id(), cardId, { is_done: isDone }),
    });
    return created;
    // The source is named by its key; a new object for the same board keeps the session.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, knownBoardId]);
  const state = useSyncExternalStore(session.subscribe, session.getState);
  const boardId = state.snapshot?.id ?? knownBoardId;

  useEffect(() => {
    session.open();
    void session.reload();
    return () => session.close();
  }, [session]);

  useEffect(() => (boardId ? watch_board(boardId, () => session.onLiveChange()) : undefined), [session, boardId]);

  return { session, state, boardId };
}
