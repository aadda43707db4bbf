// FrameRouterDeps with every member recorded, for router tests and the benchmark page.
import type { FrameRouterDeps } from '../routerDeps';

type Recorded = { calls: Array<[string, ...unknown[]]> };

export function fake_router_deps(over: Partial<FrameRouterDeps> = {}): FrameRouterDeps & Recorded & { cursor: number } {
  const calls: Array<[string, ...unknown[]]> = [];
  const record =
    (name: string, result?: unknown) =>
    (...args: unknown[]) => {
      calls.push([name, ...args]);
      return result;
    };
  const state = { cursor: 0 };
  const deps: FrameRouterDeps & Recorded & { cursor: number } = {
    calls,
    get cursor() {
      return state.cursor;
    },
    set cursor(value: number) {
      state.cursor = value;
    },
    getKeys: () => null,
    getIdentityRow: () => ({ userId: 'u-self' }),
    getSelectedConversation: () => null,
    getIncoming: () => [],
    isWsLeader: () => true,
    voiceSessionRef: { current: null },
    sendRealtimeCommand: record('sendRealtimeCommand', true) as FrameRouterDeps['sendRealtimeCommand'],
    setBoot: record('setBoot') as FrameRouterDeps['setBoot'],
    hideBoot: record('hideBoot') as FrameRouterDeps['hideBoot'],
    dispatchChat: record('dispatchChat') as FrameRouterDeps['dispatchChat'],
    dispatchStudio: record('dispatchStudio') as FrameRouterDeps['dispatchStudio'],
    getStudioJobs: () => [],
    refreshStudioJobs: record('refreshStudioJobs') as FrameRouterDeps['refreshStudioJobs'],
    notifyMessagesChanged: record('notifyMessagesChanged') as FrameRouterDeps['notifyMessagesChanged'],
    repairSync: record('repairSync') as FrameRouterDeps['repairSync'],
    getAiReplySlotCreatedAt: () => null,
    dispatchContacts: record('dispatchContacts') as FrameRouterDeps['dispatchContacts'],
    refreshContacts: record('refreshContacts') as FrameRouterDeps['refreshContacts'],
    refreshUnreadCounts: record('refreshUnreadCounts') as FrameRouterDeps['refreshUnreadCounts'],
    notifyContactsChanged: record('notifyContactsChanged') as FrameRouterDeps['notifyContactsChanged'],
    dispatchRelay: record('dispatchRelay') as FrameRouterDeps['dispatchRelay'],
    setMyAvatarUrls: record('setMyAvatarUrls') as FrameRouterDeps['setMyAvatarUrls'],
    getToken: () => 'token-1',
    invalidateSession: record('invalidateSession') as FrameRouterDeps['invalidateSession'],
    applyVersionBlock: record('applyVersionBlock') as FrameRouterDeps['applyVersionBlock'],
    signDetached: () => new Uint8Array(64),
    replaceStoredContacts: record('replaceStoredContacts') as FrameRouterDeps['replaceStoredContacts'],
    failOutgoingMessage: record('failOutgoingMessage') as FrameRouterDeps['failOutgoingMessage'],
    stepSyncCursor: (seq: number) => {
      if (seq !== state.cursor + 1) return { moved: false, cursor: state.cursor };
      calls.push(['advanceSyncCursor', seq]);
      state.cursor = seq;
      return { moved: true, cursor: seq };
    },
    getMessageAiSurface: () => undefined,
    ensurePushRegistration: record('ensurePushRegistration') as FrameRouterDeps['ensurePushRegistration'],
    wasReloadedByUpdate: () => false,
    now: () => 1_000,
    frameHandlers: {},
    ...over,
  };
  return deps;
}
