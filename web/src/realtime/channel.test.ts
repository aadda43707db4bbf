import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RealtimeChannel, type PageEvents } from './channel';
import type { ElectionEnv } from './election';
import type { RealtimeFrame } from './frames';
import type { TabChannelLike } from './tabChannel';
import { fake_socket_env } from './testing/fakeWebSocket';

/** BroadcastChannel semantics: a post reaches every other member later, in posting order. */
function channel_hub() {
  const members = new Set<{ listeners: Set<(e: { data: unknown }) => void> }>();
  const queue: Array<() => void> = [];
  const drain = () => {
    while (queue.length > 0) queue.shift()!();
  };
  return () => {
    const self = { listeners: new Set<(e: { data: unknown }) => void>() };
    members.add(self);
    const channel: TabChannelLike = {
      postMessage(message) {
        const data = structuredClone(message);
        for (const member of members) {
          if (member === self) continue;
          queue.push(() => {
            for (const listener of member.listeners) listener({ data });
          });
        }
        setTimeout(drain, 0);
      },
      addEventListener: (_t, l) => self.listeners.add(l),
      removeEventListener: (_t, l) => self.listeners.delete(l),
    };
    return channel;
  };
}

/** One exclusive lock shared by the tabs, granted in request order. */
function lock_manager() {
  let holder: (() => void) | null = null;
  const waiting: Array<() => void> = [];
  return {
    request(_name: string, options: { signal: AbortSignal }, callback: () => Promise<void>) {
      return new Promise<unknown>((resolve, reject) => {
        const grant = () => {
          holder = grant;
          callback().then(() => {
            holder = null;
            resolve(undefined);
            waiting.shift()?.();
          });
        };
        options.signal.addEventListener('abort', () => {
          const i = waiting.indexOf(grant);
          if (i >= 0) {
            waiting.splice(i, 1);
            reject(new Error('aborted'));
          }
        });
        if (holder) waiting.push(grant);
        else grant();
      });
    },
  };
}

const quiet_page: PageEvents = { add: () => undefined, remove: () => undefined, isVisible: () => true };

describe('RealtimeChannel across two tabs', () => {
  let socketEnv: ReturnType<typeof fake_socket_env>;
  let tabs: Array<{ channel: RealtimeChannel; routed: RealtimeFrame[] }>;

  beforeEach(() => {
    vi.useFakeTimers();
    socketEnv = fake_socket_env();
    const hub = channel_hub();
    const locks = lock_manager();
    const electionEnv: ElectionEnv = {
      leadsAlone: () => false,
      locks: () => locks,
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    };
    tabs = [0, 1].map(() => {
      const routed: RealtimeFrame[] = [];
      const channel: RealtimeChannel = new RealtimeChannel({
        address: () => 'ws://svc/ws?cv=4.2.18',
        electionEnv,
        channel: hub(),
        socketEnv,
        page: quiet_page,
        coordinator: {
          now: () => Date.now(),
          setTimeout: (fn, ms) => setTimeout(fn, ms),
          clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
          setBoot: () => undefined,
          hideBoot: () => undefined,
        },
        routeFrame: (frame) => {
          routed.push(frame);
          // What the router's auth.ok handler does to the relay state.
          if (frame.type === 'auth.ok') {
            channel.store.dispatch({ type: 'set-authenticated', authenticated: true });
            channel.store.dispatch({ type: 'set-socket-logged-in', socketLoggedIn: true });
          }
        },
        followerHideDelayMs: () => 900,
      });
      return { channel, routed };
    });
  });
  afterEach(() => {
    for (const tab of tabs) tab.channel.stop();
    vi.useRealTimers();
  });

  const settle = () => vi.advanceTimersByTimeAsync(0);

  it('one tab owns the socket, the other mirrors it and relays its frames', async () => {
    const [first, second] = tabs;
    first.channel.start();
    await settle();
    second.channel.start();
    await settle();
    expect(first.channel.getSnapshot().isWsLeader).toBe(true);
    expect(second.channel.getSnapshot().isWsLeader).toBe(false);
    expect(socketEnv.sockets).toHaveLength(1);

    const ws = socketEnv.last();
    ws.serverOpen();
    await settle();
    expect(second.channel.store.getState().conn).toBe('open');
    // Not logged in yet: neither tab lets an ordinary frame out.
    expect(second.channel.sendRealtimeCommand('msg.send', { to: 'x' })).toBe(false);
    expect(first.channel.sendRealtimeCommand('msg.send', { to: 'x' })).toBe(false);

    ws.receiveFrame('auth.ok', { contacts: [] });
    ws.receiveFrame('msg.relay', { id: 'm', from_id: 'u2', body: 'hi' });
    await settle();
    expect(first.routed.map((f) => f.type)).toEqual(['auth.ok', 'msg.relay']);
    expect(second.routed.map((f) => f.type)).toEqual(['msg.relay']);
    expect(second.channel.store.getState()).toEqual({ conn: 'open', authenticated: true, socketLoggedIn: true });

    expect(second.channel.sendRealtimeCommand('msg.send', { to: 'x' }, '0f8fad5b-d9cb-469f-a165-70867728950e')).toBe(true);
    await settle();
    expect(ws.sentFrames().at(-1)).toMatchObject({ type: 'msg.send', id: '0f8fad5b-d9cb-469f-a165-70867728950e' });
  });

  it('closing the owner hands the socket to the other tab', async () => {
    const [first, second] = tabs;
    first.channel.start();
    await settle();
    second.channel.start();
    await settle();
    const firstSocket = socketEnv.last();
    firstSocket.serverOpen();
    await settle();

    first.channel.stop();
    expect(firstSocket.closeCalls).toEqual([{ code: 1000, reason: 'client_disconnect' }]);
    await settle();
    expect(second.channel.getSnapshot().isWsLeader).toBe(true);
    expect(socketEnv.sockets).toHaveLength(2);
    expect(first.channel.store.getState()).toEqual({ conn: 'disconnected', authenticated: false, socketLoggedIn: false });
  });

  it('a follower whose leader falls silent shows closed', async () => {
    const [first, second] = tabs;
    first.channel.start();
    await settle();
    second.channel.start();
    await settle();
    socketEnv.last().serverOpen();
    await vi.advanceTimersByTimeAsync(50);
    expect(second.channel.store.getState().conn).toBe('open');
    // The leader's page freezes: it still holds the lock but answers nothing.
    const frozen = first.channel as unknown as { handle_tab_message: () => void; post_state: () => void };
    frozen.handle_tab_message = () => undefined;
    frozen.post_state = () => undefined;
    await vi.advanceTimersByTimeAsync(25000);
    expect(second.channel.store.getState().conn).toBe('open');
    await vi.advanceTimersByTimeAsync(10000);
    expect(second.channel.store.getState().conn).toBe('closed');
  });
});
