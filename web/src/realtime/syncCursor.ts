// The direct-message sync cursor as the router moves it. The messaging core keeps the cursor and
// replays what was missed; it registers both here, since the router stands below it.
import { useEffect } from 'react';

export type SyncCursor = {
  /**
   * Moves the cursor to `seq` when `seq` directly follows it, reading and writing in one step so
   * that another tab cannot move it in between; whether it moved and the cursor after the step.
   * Steps are taken in the order they are asked for.
   */
  step(seq: number): Promise<{ moved: boolean; cursor: number }>;
  /** Fetches and stores what lies between the cursor and the service's newest event. */
  repair(): Promise<void>;
};

let registered: { owner: string; cursor: SyncCursor } | null = null;

export function register_sync_cursor(owner: string, cursor: SyncCursor): () => void {
  if (registered) throw new Error(`the sync cursor is kept by ${registered.owner}, not ${owner}`);
  const mine = { owner, cursor };
  registered = mine;
  return () => {
    if (registered === mine) registered = null;
  };
}

export function useSyncCursor(owner: string, cursor: SyncCursor): void {
  useEffect(() => register_sync_cursor(owner, cursor), [owner, cursor]);
}

export function sync_cursor(): SyncCursor | null {
  return registered?.cursor ?? null;
}
