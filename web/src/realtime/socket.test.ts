import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { parse_frame_text } from './frames';
import { RealtimeSocket, realtime_socket_url } from './socket';
import { backoff_delay, rtt_estimate } from './socketModel';
import { fake_socket_env, type FakeWebSocket } from './testing/fakeWebSocket';

const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';
const frame = (over: Record<string, unknown>) => JSON.stringify({ v: 1, type: 'msg.ack', id: ID, ts: 5, payload: {}, ...over });

describe('parse_frame_text', () => {
  it.each([
    ['upper-case id', frame({ id: ID.toUpperCase() }), true],
    ['v 2', frame({ v: 2 }), false],
    ['empty type', frame({ type: '' }), false],
    ['128-character type', frame({ type: 'a'.repeat(128) }), true],
    ['129-character type', frame({ type: 'a'.repeat(129) }), false],
    ['negative ts', frame({ ts: -1 }), false],
    ['ts overflowing to infinity', frame({}).replace('"ts":5', '"ts":1e400'), false],
    ['array payload', frame({ payload: [] }), false],
    ['null payload', frame({ payload: null }), false],
    ['id that is not v4', frame({ id: '0f8fad5b-d9cb-169f-a165-70867728950e' }), false],
    ['id with a bad variant', frame({ id: '0f8fad5b-d9cb-469f-c165-70867728950e' }), false],
    ['not JSON', '{"v":1', false],
    ['JSON that is not an object', '[1,2]', false],
  ])('%s → kept: %s', (_name, text, kept) => {
    expect(parse_frame_text(text) !== null).toBe(kept);
  });

  it('strips members outside the five', () => {
    expect(parse_frame_text(frame({ extra: 1 }))).toEqual({ v: 1, type: 'msg.ack', id: ID, ts: 5, payload: {} });
  });
});

describe('realtime_socket_url', () => {
  it.each([
    ['https://api.example:444', { protocol: 'http:', host: 'x' }, 'wss://api.example:444/ws?cv=4.2.18'],
    ['http://127.0.0.1:8787', { protocol: 'https:', host: 'x' }, 'ws://127.0.0.1:8787/ws?cv=4.2.18'],
    ['', { protocol: 'https:', host: 'page.example' }, 'wss://page.example/ws?cv=4.2.18'],
    ['', { protocol: 'zev:', host: 'desktop.localhost' }, 'ws://desktop.localhost/ws?cv=4.2.18'],
  ])('origin %s', (origin, page, expected) => {
    expect(realtime_socket_url(origin, '4.2.18', page)).toBe(expected);
  });
});

describe('back-off and RTT arithmetic', () => {
  it('doubles from 500 ms up to the 15 s cap', () => {
    expect([0, 1, 2, 3, 4, 5, 6].map((a) => backoff_delay(a))).toEqual([500, 1000, 2000, 4000, 8000, 15000, 15000]);
    expect(backoff_delay(0, 6000)).toBe(6000);
  });

  it('takes the upper median', () => {
    expect(rtt_estimate([40, 10, 30, 20])).toBe(30);
    expect(rtt_estimate([40, 10, 30])).toBe(30);
    expect(rtt_estimate([])).toBeNull();
  });
});

describe('RealtimeSocket', () => {
  let env: ReturnType<typeof fake_socket_env>;
  let socket: RealtimeSocket;
  let states: string[];

  beforeEach(() => {
    vi.useFakeTimers();
    env = fake_socket_env();
    socket = new RealtimeSocket('ws://svc/ws?cv=4.2.18', env);
    states = [];
    socket.onState((s) => states.push(s));
  });
  afterEach(() => vi.useRealTimers());

  const openNow = (): FakeWebSocket => {
    const ws = env.last();
    ws.serverOpen();
    return ws;
  };

  it('opens nothing until connect and reports connecting then open', () => {
    expect(env.sockets).toHaveLength(0);
    socket.connect();
    expect(env.sockets).toHaveLength(1);
    expect(env.last().url).toBe('ws://svc/ws?cv=4.2.18');
    expect(socket.send('x.y', {})).toBe(false);
    expect(env.last().sent).toEqual([]);
    openNow();
    expect(states).toEqual(['connecting', 'open']);
    expect(socket.ready).toBe(true);
  });

  it('retries failed connects after 500, 1000, 2000 ms and resets after a successful open', () => {
    socket.connect();
    const waits: number[] = [];
    for (let i = 0; i < 3; i += 1) {
      const count = env.sockets.length;
      env.last().serverClose(1006);
      let waited = 0;
      while (env.sockets.length === count) {
        vi.advanceTimersByTime(100);
        waited += 100;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([500, 1000, 2000]);
    openNow();
    env.last().serverClose(1006);
    vi.advanceTimersByTime(499);
    expect(env.sockets).toHaveLength(4);
    vi.advanceTimersByTime(1);
    expect(env.sockets).toHaveLength(5);
  });

  it('closes a connect that hangs for 6 s and retries', () => {
    socket.connect();
    vi.advanceTimersByTime(5999);
    expect(env.last().closeCalls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(env.last().closeCalls).toHaveLength(1);
    env.last().finishClose();
    vi.advanceTimersByTime(500);
    expect(env.sockets).toHaveLength(2);
  });

  it('waits 6000 ms after the server closes with 4000, even when nudged to connect', () => {
    socket.connect();
    openNow().serverClose(4000);
    vi.advanceTimersByTime(3000);
    socket.connect();
    expect(env.sockets).toHaveLength(1);
    vi.advanceTimersByTime(2999);
    expect(env.sockets).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(env.sockets).toHaveLength(2);
  });

  it('connect cuts an ordinary back-off short', () => {
    socket.connect();
    openNow().serverClose(1011);
    socket.connect();
    expect(env.sockets).toHaveLength(2);
    vi.advanceTimersByTime(1000);
    expect(env.sockets).toHaveLength(2);
  });

  it('pings at once and every 25 s, and closes with 4001 when no pong comes in 10 s', () => {
    socket.connect();
    const ws = openNow();
    expect(ws.sentFrames().map((f) => f.type)).toEqual(['sys.ping']);
    vi.advanceTimersByTime(9999);
    expect(ws.closeCalls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(ws.closeCalls).toEqual([{ code: 4001, reason: 'heartbeat_timeout' }]);
    ws.finishClose();
    vi.advanceTimersByTime(500);
    expect(env.sockets).toHaveLength(2);
  });

  it('measures RTT from matching pongs and keeps the last 8 samples', () => {
    const rtts: number[] = [];
    socket.onRtt((r) => rtts.push(r));
    socket.connect();
    const ws = openNow();
    const openedAt = Date.now();
    const answerNextPing = (after: number) => {
      const sinceOpen = Date.now() - openedAt;
      if (sinceOpen > 0) vi.advanceTimersByTime(25000 - (sinceOpen % 25000));
      const nonce = ws.sentFrames().at(-1)!.payload.nonce as string;
      vi.advanceTimersByTime(after);
      ws.receiveFrame('sys.pong', { nonce });
    };
    for (const delay of [40, 10, 30, 20]) answerNextPing(delay);
    expect(rtts).toEqual([40, 40, 30, 30]);
    for (let i = 0; i < 4; i += 1) answerNextPing(100);
    expect(rtts.at(-1)).toBe(100);
    // the oldest samples leave the window of 8 as new ones arrive
    answerNextPing(1);
    answerNextPing(1);
    answerNextPing(1);
    answerNextPing(1);
    // window now: 100 100 100 100 1 1 1 1 → sorted [1,1,1,1,100,...] → position 4 = 100
    expect(rtts.at(-1)).toBe(100);
    answerNextPing(2);
    // window: 100 100 100 1 1 1 1 2 → position 4 = 2
    expect(rtts.at(-1)).toBe(2);
    expect(ws.closeCalls).toEqual([]);
  });

  it('does not let a pong with an unknown nonce stop the deadline, nor reach frame handlers', () => {
    const frames: string[] = [];
    socket.onFrame((f) => frames.push(f.type));
    socket.connect();
    const ws = openNow();
    ws.receiveFrame('sys.pong', { nonce: 'never-sent' });
    vi.advanceTimersByTime(10000);
    expect(ws.closeCalls).toEqual([{ code: 4001, reason: 'heartbeat_timeout' }]);
    expect(frames).toEqual([]);
  });

  it('delivers valid frames, drops bad ones and ignores binary data', () => {
    const frames: unknown[] = [];
    socket.onFrame((f) => frames.push(f));
    socket.connect();
    const ws = openNow();
    ws.receive('not json');
    ws.receive(new Uint8Array([1, 2]));
    ws.receive(frame({ v: 2 }));
    ws.receive(frame({ extra: true }));
    expect(frames).toEqual([{ v: 1, type: 'msg.ack', id: ID, ts: 5, payload: {} }]);
    expect(socket.ready).toBe(true);
  });

  it('disconnect closes with 1000 client_disconnect, reports closed and never reconnects', () => {
    socket.connect();
    const ws = openNow();
    socket.disconnect();
    expect(ws.closeCalls).toEqual([{ code: 1000, reason: 'client_disconnect' }]);
    ws.finishClose();
    vi.advanceTimersByTime(60000);
    expect(env.sockets).toHaveLength(1);
    expect(states.at(-1)).toBe('closed');
    expect(socket.send('x', {})).toBe(false);
  });

  it('ignores events of a socket that a newer one replaced', () => {
    socket.connect();
    const first = env.last();
    first.close(); // still closing: connect opens nothing until its close event
    socket.connect();
    expect(env.sockets).toHaveLength(1);
    vi.advanceTimersByTime(6000);
    first.serverClose(1006);
    vi.advanceTimersByTime(500);
    const second = openNow();
    expect(env.sockets).toHaveLength(2);
    first.receive(frame({}));
    first.serverClose(1006);
    expect(socket.ready).toBe(true);
    expect(second.closeCalls).toEqual([]);
  });

  it('sends frames built with v 1, the given id and the current time', () => {
    vi.setSystemTime(1_700_000_000_000);
    socket.connect();
    const ws = openNow();
    expect(socket.send('msg.read', { message_id: 'm' }, ID)).toBe(true);
    expect(JSON.parse(ws.sent.at(-1)!)).toEqual({ v: 1, type: 'msg.read', id: ID, ts: 1_700_000_000_000, payload: { message_id: 'm' } });
  });
});
