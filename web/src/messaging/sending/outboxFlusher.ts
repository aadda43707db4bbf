// When the outbox flusher runs: every 4 s and on every nudge (a change of the socket, a stored
// message anywhere in the profile), only while this tab may use the socket, never two passes at
// once. Timers come in from outside, so the schedule runs under fake timers in tests.
import { FLUSH_PERIOD_MS } from './outboxRules';

export type FlusherTimers = {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
};

export type FlusherDeps = {
  isReady(): boolean;
  runPass(): Promise<void>;
  timers: FlusherTimers;
  onError?(error: unknown): void;
};

export class OutboxFlusher {
  private running: Promise<void> | null = null;
  private interval: unknown = null;

  constructor(private readonly deps: FlusherDeps) {}

  start(): void {
    if (this.interval !== null) return;
    this.interval = this.deps.timers.setInterval(() => this.nudge(), FLUSH_PERIOD_MS);
  }

  stop(): void {
    if (this.interval === null) return;
    this.deps.timers.clearInterval(this.interval);
    this.interval = null;
  }

  /** A scheduled attempt: dropped while a pass runs or while the socket cannot be used. */
  nudge(): void {
    if (this.running || !this.deps.isReady()) return;
    this.running = this.pass().finally(() => {
      this.running = null;
    });
  }

  /** A pass asked for by the user (retry): runs right after the current one, if any. */
  async runNow(): Promise<void> {
    while (this.running) await this.running;
    if (!this.deps.isReady()) return;
    this.running = this.pass().finally(() => {
      this.running = null;
    });
    await this.running;
  }

  /** Resolves when no pass is running (tests, orderly shutdown). */
  async idle(): Promise<void> {
    while (this.running) await this.running;
  }

  private async pass(): Promise<void> {
    try {
      await this.deps.runPass();
    } catch (error) {
      this.deps.onError?.(error);
    }
  }
}
