// FrameRouterDeps with every member recorded, and a sync cursor kept in memory, for router tests
// and the pages that drive the router alone.
import type { SyncCursor } from '../syncCursor';
import type { FrameRouterDeps } from '../routerDeps';

type Recorded = { calls: Array<[string, ...unknown[]]> };

export function fake_router_deps(over: Partial<FrameRouterDeps> = {}): FrameRouterDeps & Recorded {
  const calls: Array<[string, ...unknown[]]> = [];
  const record =
    (name: string, result?: unknown) =>
    (...args: unknown[]) => {
      calls.push([name, ...args]);
      return result;
    };
  return {
    calls,
    getKeys: () => null,
    getIdentityRow: () => ({ userId: 'u-self' }),
    isWsLeader: () => true,
    sendRealtimeCommand: record('sendRealtimeCommand', true) as FrameRouterDeps['sendRealtimeCommand'],
    setBoot: record('setBoot') as FrameRouterDeps['setBoot'],
    hideBoot: record('hideBoot') as FrameRouterDeps['hideBoot'],
    dispatchRelay: record('dispatchRelay') as FrameRouterDeps['dispatchRelay'],
    setMyAvatarUrls: record('setMyAvatarUrls') as FrameRouterDeps['setMyAvatarUrls'],
    getToken: () => 'token-1',
    invalidateSession: record('invalidateSession') as FrameRouterDeps['invalidateSession'],
    applyVersionBlock: record('applyVersionBlock') as FrameRouterDeps['applyVersionBlock'],
    signDetached: () => new Uint8Array(64),
    wasReloadedByUpdate: () => false,
    ...over,
  };
}

/** A cursor that moves only to the next number, recording each move and each repair. */
export function memory_sync_cursor(start = 0): SyncCursor & { value: number; moves: number[]; repairs: number } {
  const cursor = {
    value: start,
    moves: [] as number[],
    repairs: 0,
    step: async (seq: number) => {
      if (seq !== cursor.value + 1) return { moved: false, cursor: cursor.value };
      cursor.moves.push(seq);
      cursor.value = seq;
      return { moved: true, cursor: seq };
    },
    repair: async () => {
      cursor.repairs += 1;
    },
  };
  return cursor;
}
