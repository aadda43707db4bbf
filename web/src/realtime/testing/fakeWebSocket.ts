// A scripted WebSocket for unit tests: the test decides when it opens, what arrives and how it closes.
import { random_uuid_v4 } from '../frames';
import type { SocketEnv, WebSocketLike } from '../socket';

export class FakeWebSocket implements WebSocketLike {
  readyState = 0;
  onopen: ((event: unknown) => void) | null = null;
  onclose: ((event: { code: number }) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  readonly sent: string[] = [];
  closeCalls: Array<{ code?: number; reason?: string }> = [];

  constructor(readonly url: string) {}

  send(text: string): void {
    if (this.readyState !== 1) throw new Error('not open');
    this.sent.push(text);
  }

  close(code?: number, reason?: string): void {
    this.closeCalls.push({ code, reason });
    if (this.readyState < 2) this.readyState = 2;
  }

  serverOpen(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  serverClose(code = 1006): void {
    this.readyState = 3;
    this.onclose?.({ code });
  }

  /** The close event after our own close() call. */
  finishClose(): void {
    const code = this.closeCalls.at(-1)?.code ?? 1006;
    this.serverClose(code);
  }

  receive(data: unknown): void {
    this.onmessage?.({ data });
  }

  receiveFrame(type: string, payload: Record<string, unknown>): void {
    this.receive(JSON.stringify({ v: 1, type, id: random_uuid_v4(), ts: Date.now(), payload }));
  }

  sentFrames(): Array<{ type: string; payload: Record<string, unknown>; id: string }> {
    return this.sent.map((text) => JSON.parse(text));
  }
}

/** A socket env on the global (fake-able) timers that records every WebSocket it makes. */
export function fake_socket_env(): SocketEnv & { sockets: FakeWebSocket[]; last(): FakeWebSocket } {
  const sockets: FakeWebSocket[] = [];
  return {
    sockets,
    last: () => sockets[sockets.length - 1],
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
    createWebSocket: (url) => {
      const ws = new FakeWebSocket(url);
      sockets.push(ws);
      return ws;
    },
    randomId: random_uuid_v4,
  };
}
