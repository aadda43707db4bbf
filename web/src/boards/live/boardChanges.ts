// The service's announcements that a board changed (`board.relay`), handed to the views that
// show that board. Which event it was and its payload are not read: a view reloads the board.
type Listener = () => void;

const listeners = new Map<string, Set<Listener>>();

/** Calls `listener` whenever the board changes; returns the removal. */
export function watch_board(boardId: string, listener: Listener): () => void {
  let set = listeners.get(boardId);
  if (!set) {
    set = new Set();
    listeners.set(boardId, set);
  }
  set.add(listener);
  return () => {
    set.delete(listener);
    if (set.size === 0) listeners.delete(boardId);
  };
}

/** A `board.relay` arrived; another board's change reaches nobody here. */
export function announce_board_change(boardId: string): void {
  for (const listener of [...(listeners.get(boardId) ?? [])]) listener();
}
