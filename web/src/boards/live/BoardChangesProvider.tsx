// The boards' place in the provider tree: while signed in, `board.relay` frames reach the open
// board through watch_board.
import type { ReactNode } from 'react';
import { useFrameHandlers, type FrameHandlers } from '../../realtime';
import { announce_board_change } from './boardChanges';

const handlers: FrameHandlers = { 'board.relay': (payload) => announce_board_change(payload.board_id) };

export function BoardChangesProvider({ children }: { children: ReactNode }) {
  useFrameHandlers('boards', handlers);
  return <>{children}</>;
}
