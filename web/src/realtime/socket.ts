// RealtimeSocket carries out what socket_model_step decides. The clock, the timers, the random
// ids and the WebSocket constructor are injected so tests run it on fake timers and fake sockets.
import { random_uuid_v4, type FramePayload, type RealtimeFrame } from './frames';
import {
  initialSocketModel,
  socket_model_step,
  type SocketEffect,
  type SocketEvent,
  type SocketModel,
  type SocketState,
  type SocketTimer,
} from './socketModel';

/** The part of the browser's WebSocket that the transport uses. */
export type WebSocketLike = {
  readonly readyState: number;
  onopen: ((event: unknown) => void) | null;
  onclose: ((event: { code: number }) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  send(text: string): void;
  close(code?: number, reason?: string): void;
};

export type TimerHandle = unknown;

export type SocketEnv = {
  now(): number;
  setTimeout(fn: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  setInterval(fn: () => void, ms: number): TimerHandle;
  clearInterval(handle: TimerHandle): void;
  createWebSocket(url: string): WebSocketLike;
  randomId(): string;
};

export function browser_socket_env(): SocketEnv {
  return {
    now: () => Date.now(),
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
    setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
    clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
    createWebSocket: (url) => new WebSocket(url) as unknown as WebSocketLike,
    randomId: random_uuid_v4,
  };
}

type Handler<T> = (value: T) => void;

export class RealtimeSocket {
  readonly address: string;
  private readonly env: SocketEnv;
  private model: SocketModel = initialSocketModel;
  private readonly sockets = new Map<number, WebSocketLike>();
  private readonly timers = new Map<SocketTimer, { handle: TimerHandle; repeat: boolean }>();
  private readonly frameHandlers = new Set<Handler<RealtimeFrame>>();
  private readonly stateHandlers = new Set<Handler<SocketState>>();
  private readonly rttHandlers = new Set<Handler<number>>();
  private lastState: SocketState | null = null;

  constructor(address: string, env: SocketEnv = browser_socket_env()) {
    this.address = address;
    this.env = env;
  }

  connect(): void {
    this.step({ kind: 'connect', now: this.env.now() });
  }

  disconnect(): void {
    this.step({ kind: 'disconnect', now: this.env.now() });
  }

  send(type: string, payload: FramePayload, id: string = this.env.randomId()): boolean {
    const effects = this.step({ kind: 'send', now: this.env.now(), frameType: type, payload, id });
    return effects.some((effect) => effect.kind === 'send-text');
  }

  get ready(): boolean {
    return this.model.phase === 'open';
  }

  get rtt(): number | null {
    return this.model.rtt;
  }

  /** The state this socket reported last (null before the first report). */
  get state(): SocketState | null {
    return this.lastState;
  }

  onFrame(handler: Handler<RealtimeFrame>): () => void {
    this.frameHandlers.add(handler);
    return () => this.frameHandlers.delete(handler);
  }

  onState(handler: Handler<SocketState>): () => void {
    this.stateHandlers.add(handler);
    return () => this.stateHandlers.delete(handler);
  }

  onRtt(handler: Handler<number>): () => void {
    this.rttHandlers.add(handler);
    return () => this.rttHandlers.delete(handler);
  }

  private step(event: SocketEvent): SocketEffect[] {
    const { model, effects } = socket_model_step(this.model, event);
    this.model = model;
    for (const effect of effects) this.run(effect);
    return effects;
  }

  private run(effect: SocketEffect): void {
    switch (effect.kind) {
      case 'open-socket':
        this.open(effect.socket);
        break;
      case 'close-socket': {
        const ws = this.sockets.get(effect.socket);
        try {
          if (effect.code === undefined) ws?.close();
          else ws?.close(effect.code, effect.reason);
        } catch {
          // A socket that cannot be closed is forgotten all the same.
        }
        break;
      }
      case 'send-text':
        try {
          this.sockets.get(effect.socket)?.send(effect.text);
        } catch {
          // The close event that follows a broken socket does the work.
        }
        break;
      case 'start-timer':
        this.start_timer(effect.timer, effect.ms, effect.repeat === true);
        break;
      case 'cancel-timer':
        this.cancel_timer(effect.timer);
        break;
      case 'report-state':
        this.lastState = effect.state;
        for (const handler of [...this.stateHandlers]) handler(effect.state);
        break;
      case 'report-rtt':
        for (const handler of [...this.rttHandlers]) handler(effect.rtt);
        break;
      case 'deliver-frame':
        for (const handler of [...this.frameHandlers]) {
          try {
            handler(effect.frame);
          } catch (error) {
            console.error('realtime frame handler failed', error);
          }
        }
        break;
    }
  }

  private open(socketId: number): void {
    let ws: WebSocketLike;
    try {
      ws = this.env.createWebSocket(this.address);
    } catch {
      // An address the browser refuses behaves like a connection that failed at once.
      this.env.setTimeout(() => this.step({ kind: 'ws-close', now: this.env.now(), socket: socketId, code: 1006 }), 0);
      return;
    }
    this.sockets.set(socketId, ws);
    ws.onopen = () => this.step({ kind: 'ws-open', now: this.env.now(), socket: socketId, nonce: this.env.randomId() });
    ws.onmessage = (event) => this.step({ kind: 'ws-message', now: this.env.now(), socket: socketId, data: event.data });
    ws.onerror = () => undefined;
    ws.onclose = (event) => {
      this.sockets.delete(socketId);
      this.step({ kind: 'ws-close', now: this.env.now(), socket: socketId, code: event.code });
    };
  }

  private start_timer(timer: SocketTimer, ms: number, repeat: boolean): void {
    this.cancel_timer(timer);
    const fire = () => {
      if (!repeat) this.timers.delete(timer);
      this.step({ kind: 'timer', now: this.env.now(), timer, nonce: this.env.randomId() });
    };
    const handle = repeat ? this.env.setInterval(fire, ms) : this.env.setTimeout(fire, ms);
    this.timers.set(timer, { handle, repeat });
  }

  private cancel_timer(timer: SocketTimer): void {
    const entry = this.timers.get(timer);
    if (!entry) return;
    this.timers.delete(timer);
    if (entry.repeat) this.env.clearInterval(entry.handle);
    else this.env.clearTimeout(entry.handle);
  }
}

/**
 * The socket's address: ws(s) on the API origin's host, or on the page's own host when the
 * origin is empty, with the client version as `cv`. Computed once per socket object.
 */
export function realtime_socket_url(
  apiOrigin: string,
  clientVersion: string,
  page: { protocol: string; host: string } = globalThis.location,
): string {
  let secure: boolean;
  let host: string;
  if (apiOrigin) {
    const origin = new URL(apiOrigin);
    secure = origin.protocol === 'https:';
    host = origin.host;
  } else {
    secure = page.protocol === 'https:';
    host = page.host;
  }
  return `${secure ? 'wss:' : 'ws:'}//${host}/ws?cv=${encodeURIComponent(clientVersion)}`;
}
