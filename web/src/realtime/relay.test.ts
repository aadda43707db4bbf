import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RelayCoordinator, RelayStore, type RelayTransport } from './relayCoordinator';
import {
  SECOND_TAB_TEXT,
  initial_relay_model,
  relay_model_step,
  relay_reducer,
  initialRelayState,
  type RelayModel,
} from './relayModel';

const T = 1_000_000;
const leader = (over: Partial<RelayModel> = {}): RelayModel => ({
  role: 'leader',
  conn: 'open',
  lastLeaderSignalAt: T,
  reconnectWindowUntil: null,
  ...over,
});
const follower = (over: Partial<RelayModel> = {}): RelayModel => ({ ...initial_relay_model(T), ...over });

describe('relay_reducer', () => {
  it('drops the socket login whenever the connection leaves open', () => {
    let state = relay_reducer(initialRelayState, { type: 'set-conn', conn: 'open' });
    state = relay_reducer(state, { type: 'set-socket-logged-in', socketLoggedIn: true });
    state = relay_reducer(state, { type: 'set-authenticated', authenticated: true });
    expect(state).toEqual({ conn: 'open', authenticated: true, socketLoggedIn: true });
    state = relay_reducer(state, { type: 'set-conn', conn: 'connecting' });
    expect(state).toEqual({ conn: 'connecting', authenticated: true, socketLoggedIn: false });
  });

  it('cannot mark a socket logged in that is not open', () => {
    expect(relay_reducer(initialRelayState, { type: 'set-socket-logged-in', socketLoggedIn: true }).socketLoggedIn).toBe(false);
  });
});

describe('relay_model_step', () => {
  it('becoming leader starts connecting, losing it shows the second-tab text and disconnects', () => {
    const won = relay_model_step(follower(), { kind: 'leader-changed', now: T, isLeader: true });
    expect(won.model).toEqual({ role: 'leader', conn: 'connecting', lastLeaderSignalAt: T, reconnectWindowUntil: null });
    const lost = relay_model_step(won.model, { kind: 'leader-changed', now: T + 5, isLeader: false });
    expect(lost.model.role).toBe('follower');
    expect(lost.effects).toContainEqual({ kind: 'boot', item: 'relay', status: 'active', detail: SECOND_TAB_TEXT });
    expect(lost.effects).toContainEqual({ kind: 'disconnect-transport' });
  });

  it.each([
    ['open', 25000, false],
    ['open', 25001, true],
    ['connecting', 7000, false],
    ['connecting', 7001, true],
  ] as const)('a follower whose leader reported %s falls silent for %i ms → closed: %s', (conn, silence, closes) => {
    const { model } = relay_model_step(follower({ conn }), { kind: 'follower-stale-check', now: T + silence });
    expect(model.conn === 'closed').toBe(closes);
  });

  it('opens a 3 s window on open in which receipts and presence are held back', () => {
    const { model } = relay_model_step(leader({ conn: 'connecting' }), {
      kind: 'socket-state',
      now: T,
      conn: 'open',
      previous: 'connecting',
      authenticated: false,
    });
    expect(model.reconnectWindowUntil).toBe(T + 3000);
    const send = (frameType: string, now: number) =>
      relay_model_step(model, { kind: 'send-command', now, frameType, payload: {}, id: 'i', loggedIn: true }).effects[0];
    expect(send('msg.read', T + 100)).toMatchObject({ kind: 'send-later', delayMs: 3000 });
    expect(send('msg.delivery_ack', T + 100)).toMatchObject({ kind: 'send-later', delayMs: 3000 });
    expect(send('presence.update', T + 100)).toMatchObject({ kind: 'send-later', delayMs: 2000 });
    expect(send('msg.send', T + 100)).toMatchObject({ kind: 'send-now' });
    expect(send('msg.read', T + 3000)).toMatchObject({ kind: 'send-now' });
  });

  it('closes the reconnect window when the socket leaves open', () => {
    const { model, effects } = relay_model_step(leader({ reconnectWindowUntil: T + 10 }), {
      kind: 'socket-state',
      now: T,
      conn: 'connecting',
      previous: 'open',
      authenticated: true,
    });
    expect(model.reconnectWindowUntil).toBeNull();
    expect(effects).toContainEqual({ kind: 'boot', item: 'relay', status: 'active', detail: 'dialing websocket' });
  });

  it('refuses every frame but the login ones until the socket has logged in', () => {
    const send = (model: RelayModel, frameType: string) =>
      relay_model_step(model, { kind: 'send-command', now: T, frameType, payload: {}, id: 'i', loggedIn: false }).effects;
    expect(send(leader(), 'msg.send')).toEqual([]);
    expect(send(follower({ conn: 'open' }), 'msg.send')).toEqual([]);
    for (const type of ['auth.response', 'sys.ping', 'sys.presence']) {
      expect(send(leader(), type)).toEqual([{ kind: 'send-now', frameType: type, payload: {}, id: 'i' }]);
    }
  });

  it('a follower hands frames on only while the leader last said open', () => {
    const send = (conn: RelayModel['conn']) =>
      relay_model_step(follower({ conn }), { kind: 'send-command', now: T, frameType: 'msg.send', payload: {}, id: 'i', loggedIn: true })
        .effects;
    expect(send('open')).toEqual([{ kind: 'post-command', frameType: 'msg.send', payload: {}, id: 'i' }]);
    expect(send('connecting')).toEqual([]);
  });

  it('applies the leader report only in a follower', () => {
    const event = { kind: 'follower-ws-state', now: T + 1, conn: 'open', authenticated: true, socketLoggedIn: true, hideDelayMs: 900 } as const;
    const asFollower = relay_model_step(follower(), event);
    expect(asFollower.model).toMatchObject({ conn: 'open', lastLeaderSignalAt: T + 1 });
    expect(asFollower.effects).toContainEqual({ kind: 'hide-boot', delayMs: 900 });
    expect(relay_model_step(leader(), event).effects).toEqual([]);
  });

  it.each(['network-online', 'nudge-connect', 'app-resume'] as const)('%s connects only a leader', (kind) => {
    expect(relay_model_step(leader(), { kind, now: T }).effects).toEqual([{ kind: 'connect-transport' }]);
    expect(relay_model_step(follower(), { kind, now: T }).effects).toEqual([]);
  });
});

describe('RelayCoordinator', () => {
  let store: RelayStore;
  let coordinator: RelayCoordinator;
  let transport: RelayTransport & { sent: string[]; open: boolean };
  let posted: unknown[];

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T);
    store = new RelayStore();
    posted = [];
    transport = {
      sent: [],
      open: true,
      connect: vi.fn(),
      disconnect: vi.fn(),
      send(type) {
        if (!this.open) return false;
        this.sent.push(type);
        return true;
      },
    };
    coordinator = new RelayCoordinator({
      now: () => Date.now(),
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      relay: store,
      setBoot: vi.fn(),
      hideBoot: vi.fn(),
      postCommand: (c) => posted.push(c),
    });
  });
  afterEach(() => vi.useRealTimers());

  const becomeOpenLeader = () => {
    coordinator.dispatch({ kind: 'leader-changed', now: Date.now(), isLeader: true });
    coordinator.attachTransport(transport);
    coordinator.dispatch({ kind: 'socket-state', now: Date.now(), conn: 'open', previous: 'connecting', authenticated: false });
  };

  it('reports the socket result for a direct send and false without a transport', () => {
    becomeOpenLeader();
    expect(coordinator.sendCommand('auth.response', {}, 'a')).toBe(true);
    transport.open = false;
    expect(coordinator.sendCommand('auth.response', {}, 'b')).toBe(false);
    coordinator.attachTransport(null);
    expect(coordinator.sendCommand('sys.presence', {}, 'c')).toBe(false);
  });

  it('sends a held-back receipt 3000 ms later, and not at all if the socket lost its login meanwhile', () => {
    becomeOpenLeader();
    store.dispatch({ type: 'set-socket-logged-in', socketLoggedIn: true });
    expect(coordinator.sendCommand('msg.read', { message_id: 'm' }, 'r1')).toBe(true);
    vi.advanceTimersByTime(2999);
    expect(transport.sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(transport.sent).toEqual(['msg.read']);

    coordinator.dispatch({ kind: 'socket-state', now: Date.now(), conn: 'connecting', previous: 'open', authenticated: true });
    coordinator.dispatch({ kind: 'socket-state', now: Date.now(), conn: 'open', previous: 'connecting', authenticated: true });
    store.dispatch({ type: 'set-socket-logged-in', socketLoggedIn: true });
    coordinator.sendCommand('presence.update', { status: 'online' }, 'p1');
    coordinator.dispatch({ kind: 'socket-state', now: Date.now(), conn: 'connecting', previous: 'open', authenticated: true });
    vi.advanceTimersByTime(2000);
    expect(transport.sent).toEqual(['msg.read']);
  });

  it('disconnecting cancels held-back frames and detaches the socket', () => {
    becomeOpenLeader();
    store.dispatch({ type: 'set-socket-logged-in', socketLoggedIn: true });
    coordinator.sendCommand('msg.read', {}, 'r1');
    coordinator.dispatch({ kind: 'session-reset', now: Date.now() });
    vi.advanceTimersByTime(5000);
    expect(transport.sent).toEqual([]);
    expect(transport.disconnect).toHaveBeenCalledTimes(1);
    expect(coordinator.getTransport()).toBeNull();
    expect(store.getState()).toEqual(initialRelayState);
  });

  it('a follower reports true for a post to the leader', () => {
    coordinator.dispatch({
      kind: 'follower-ws-state',
      now: Date.now(),
      conn: 'open',
      authenticated: true,
      socketLoggedIn: true,
      hideDelayMs: 0,
    });
    expect(coordinator.sendCommand('msg.send', { to: 'x' }, 'id')).toBe(true);
    expect(posted).toEqual([{ frameType: 'msg.send', payload: { to: 'x' }, id: 'id' }]);
  });
});
