// The socket's behaviour as a pure step function: every decision about timers, reconnects and
// the heartbeat is made here, and RealtimeSocket only carries out the effects. Randomness and
// the clock come in with the events, so a test can replay any sequence exactly.
import { build_frame, parse_frame_text, type FramePayload, type RealtimeFrame } from './frames';

export const CONNECT_TIMEOUT_MS = 6000;
export const BACKOFF_BASE_MS = 500;
export const BACKOFF_CAP_MS = 15000;
export const SERVER_BUSY_MIN_WAIT_MS = 6000;
export const PING_INTERVAL_MS = 25000;
export const PONG_DEADLINE_MS = 10000;
export const RTT_SAMPLES_KEPT = 8;

/** Close code with which the service asks us to stay away for a while. */
export const CLOSE_SERVER_BUSY = 4000;
export const CLOSE_HEARTBEAT_TIMEOUT = 4001;
export const CLOSE_NORMAL = 1000;

export type SocketState = 'connecting' | 'open' | 'closed';
export type SocketTimer = 'connect-timeout' | 'ping' | 'pong-deadline' | 'reconnect';

export type SocketModel = {
  reconnect: boolean;
  attempt: number;
  /** Id of the current WebSocket; ids are never reused, so stale events are recognised. */
  current: number | null;
  phase: 'opening' | 'open' | 'closing' | null;
  /** A socket let go by disconnect(): its close event still reports "closed". */
  released: number | null;
  nextSocketId: number;
  pings: Record<string, number>;
  samples: number[];
  rtt: number | null;
  reconnectPending: boolean;
  /** After a 4000 close, no new socket before this time, whatever asks for one. */
  quietUntil: number;
};

export type SocketEvent =
  | { kind: 'connect'; now: number }
  | { kind: 'disconnect'; now: number }
  | { kind: 'send'; now: number; frameType: string; payload: FramePayload; id: string }
  | { kind: 'ws-open'; now: number; socket: number; nonce: string }
  | { kind: 'ws-close'; now: number; socket: number; code: number }
  | { kind: 'ws-message'; now: number; socket: number; data: unknown }
  | { kind: 'timer'; now: number; timer: SocketTimer; nonce: string };

export type SocketEffect =
  | { kind: 'open-socket'; socket: number }
  | { kind: 'close-socket'; socket: number; code?: number; reason?: string }
  | { kind: 'send-text'; socket: number; text: string }
  | { kind: 'start-timer'; timer: SocketTimer; ms: number; repeat?: boolean }
  | { kind: 'cancel-timer'; timer: SocketTimer }
  | { kind: 'report-state'; state: SocketState }
  | { kind: 'report-rtt'; rtt: number }
  | { kind: 'deliver-frame'; frame: RealtimeFrame };

export const initialSocketModel: SocketModel = {
  reconnect: false,
  attempt: 0,
  current: null,
  phase: null,
  released: null,
  nextSocketId: 1,
  pings: {},
  samples: [],
  rtt: null,
  reconnectPending: false,
  quietUntil: 0,
};

export function backoff_delay(attempt: number, minimumWait = 0): number {
  return Math.max(Math.min(BACKOFF_BASE_MS * 2 ** attempt, BACKOFF_CAP_MS), minimumWait);
}

/** The upper median of the kept samples (the median for an odd count). */
export function rtt_estimate(samples: readonly number[]): number | null {
  if (samples.length === 0) return null;
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

type Step = { model: SocketModel; effects: SocketEffect[] };

export function socket_model_step(model: SocketModel, event: SocketEvent): Step {
  switch (event.kind) {
    case 'connect':
      return connect(model, event.now);
    case 'disconnect':
      return disconnect(model);
    case 'send':
      if (model.current === null || model.phase !== 'open') return { model, effects: [] };
      return {
        model,
        effects: [
          {
            kind: 'send-text',
            socket: model.current,
            text: JSON.stringify(build_frame(event.frameType, event.payload, event.id, event.now)),
          },
        ],
      };
    case 'ws-open':
      return opened(model, event);
    case 'ws-close':
      return closed(model, event);
    case 'ws-message':
      return received(model, event);
    case 'timer':
      return timer_fired(model, event);
    default:
      return assert_never(event);
  }
}

function open_new_socket(model: SocketModel): Step {
  const socket = model.nextSocketId;
  return {
    model: { ...model, current: socket, phase: 'opening', nextSocketId: socket + 1 },
    effects: [
      { kind: 'report-state', state: 'connecting' },
      { kind: 'open-socket', socket },
      { kind: 'start-timer', timer: 'connect-timeout', ms: CONNECT_TIMEOUT_MS },
    ],
  };
}

function connect(model: SocketModel, now: number): Step {
  let next: SocketModel = { ...model, reconnect: true };
  const effects: SocketEffect[] = [];
  if (next.reconnectPending) {
    // A visibility or network nudge must not undercut the wait the server asked for.
    if (now < next.quietUntil) return { model: next, effects };
    next = { ...next, reconnectPending: false };
    effects.push({ kind: 'cancel-timer', timer: 'reconnect' });
  }
  if (next.current !== null) return { model: next, effects };
  const opened = open_new_socket(next);
  return { model: opened.model, effects: [...effects, ...opened.effects] };
}

const HEARTBEAT_STOP: SocketEffect[] = [
  { kind: 'cancel-timer', timer: 'ping' },
  { kind: 'cancel-timer', timer: 'pong-deadline' },
];

function disconnect(model: SocketModel): Step {
  const effects: SocketEffect[] = [
    { kind: 'cancel-timer', timer: 'reconnect' },
    { kind: 'cancel-timer', timer: 'connect-timeout' },
    ...HEARTBEAT_STOP,
  ];
  if (model.current !== null) {
    effects.push({ kind: 'close-socket', socket: model.current, code: CLOSE_NORMAL, reason: 'client_disconnect' });
  }
  return {
    model: {
      ...model,
      reconnect: false,
      reconnectPending: false,
      released: model.current ?? model.released,
      current: null,
      phase: null,
      pings: {},
    },
    effects,
  };
}

function ping(model: SocketModel, now: number, nonce: string): Step {
  if (model.current === null || model.phase !== 'open') return { model, effects: [] };
  const frame = build_frame('sys.ping', { nonce }, nonce, now);
  return {
    model: { ...model, pings: { ...model.pings, [nonce]: now } },
    effects: [
      { kind: 'send-text', socket: model.current, text: JSON.stringify(frame) },
      { kind: 'cancel-timer', timer: 'pong-deadline' },
      { kind: 'start-timer', timer: 'pong-deadline', ms: PONG_DEADLINE_MS },
    ],
  };
}

function opened(model: SocketModel, event: Extract<SocketEvent, { kind: 'ws-open' }>): Step {
  if (event.socket !== model.current || model.phase !== 'opening') return { model, effects: [] };
  const base: SocketModel = { ...model, phase: 'open', attempt: 0, pings: {} };
  const first = ping(base, event.now, event.nonce);
  return {
    model: first.model,
    effects: [
      { kind: 'cancel-timer', timer: 'connect-timeout' },
      ...HEARTBEAT_STOP,
      ...first.effects,
      { kind: 'start-timer', timer: 'ping', ms: PING_INTERVAL_MS, repeat: true },
      { kind: 'report-state', state: 'open' },
    ],
  };
}

function closed(model: SocketModel, event: Extract<SocketEvent, { kind: 'ws-close' }>): Step {
  if (event.socket === model.released) {
    return { model: { ...model, released: null }, effects: [{ kind: 'report-state', state: 'closed' }] };
  }
  if (event.socket !== model.current) return { model, effects: [] };
  let next: SocketModel = { ...model, current: null, phase: null, pings: {} };
  const effects: SocketEffect[] = [{ kind: 'cancel-timer', timer: 'connect-timeout' }, ...HEARTBEAT_STOP];
  if (!next.reconnect) {
    effects.push({ kind: 'report-state', state: 'closed' });
    return { model: next, effects };
  }
  effects.push({ kind: 'report-state', state: 'connecting' });
  const minimumWait = event.code === CLOSE_SERVER_BUSY ? SERVER_BUSY_MIN_WAIT_MS : 0;
  if (minimumWait > 0) next = { ...next, quietUntil: event.now + minimumWait };
  const wait = backoff_delay(next.attempt, minimumWait);
  next = { ...next, attempt: next.attempt + 1, reconnectPending: true };
  effects.push({ kind: 'cancel-timer', timer: 'reconnect' }, { kind: 'start-timer', timer: 'reconnect', ms: wait });
  return { model: next, effects };
}

function received(model: SocketModel, event: Extract<SocketEvent, { kind: 'ws-message' }>): Step {
  if (event.socket !== model.current || typeof event.data !== 'string') return { model, effects: [] };
  const frame = parse_frame_text(event.data);
  if (!frame) return { model, effects: [] };
  if (frame.type !== 'sys.pong') return { model, effects: [{ kind: 'deliver-frame', frame }] };

  const nonce = frame.payload.nonce;
  if (typeof nonce !== 'string') return { model, effects: [{ kind: 'cancel-timer', timer: 'pong-deadline' }] };
  const sentAt = model.pings[nonce];
  // An unknown nonce is consumed but proves nothing: the deadline keeps running.
  if (sentAt === undefined) return { model, effects: [] };
  const pings = { ...model.pings };
  delete pings[nonce];
  const samples = [...model.samples, Math.max(1, event.now - sentAt)];
  while (samples.length > RTT_SAMPLES_KEPT) samples.shift();
  const rtt = rtt_estimate(samples) as number;
  return {
    model: { ...model, pings, samples, rtt },
    effects: [
      { kind: 'cancel-timer', timer: 'pong-deadline' },
      { kind: 'report-rtt', rtt },
    ],
  };
}

function timer_fired(model: SocketModel, event: Extract<SocketEvent, { kind: 'timer' }>): Step {
  switch (event.timer) {
    case 'connect-timeout':
      if (model.current === null || model.phase !== 'opening') return { model, effects: [] };
      return {
        model: { ...model, phase: 'closing' },
        effects: [{ kind: 'close-socket', socket: model.current }],
      };
    case 'ping':
      return ping(model, event.now, event.nonce);
    case 'pong-deadline':
      if (model.current === null || model.phase !== 'open') return { model, effects: [] };
      return {
        model: { ...model, phase: 'closing' },
        effects: [
          ...HEARTBEAT_STOP,
          { kind: 'close-socket', socket: model.current, code: CLOSE_HEARTBEAT_TIMEOUT, reason: 'heartbeat_timeout' },
        ],
      };
    case 'reconnect':
      if (!model.reconnectPending) return { model, effects: [] };
      if (!model.reconnect || model.current !== null) return { model: { ...model, reconnectPending: false }, effects: [] };
      return open_new_socket({ ...model, reconnectPending: false });
    default:
      return assert_never(event.timer);
  }
}

function assert_never(value: never): never {
  throw new Error(`unexpected ${JSON.stringify(value)}`);
}
