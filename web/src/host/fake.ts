import type { HostBridge, HostEvent } from './bridge';

// A stand-in for window.__ZEV_HOST__ in unit tests: records every call, answers from handlers
// registered per command, and emits events to the page's listeners.

export type FakeCall = { command: string; args: Record<string, unknown> };
export type FakeHandler = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export type FakeHost = {
  readonly bridge: HostBridge;
  readonly calls: FakeCall[];
  /** Answers `command` with the handler's value; a thrown value rejects the call with it. */
  on(command: string, handler: FakeHandler): FakeHost;
  emit(event: string, payload: unknown): void;
  listener_count(event: string): number;
  /** Puts the fake on window.__ZEV_HOST__ (creating a minimal window in a node environment). */
  install(): FakeHost;
  uninstall(): void;
};

export function create_fake_host(): FakeHost {
  const handlers = new Map<string, FakeHandler>();
  const listeners = new Map<string, Set<(message: HostEvent) => void>>();
  const calls: FakeCall[] = [];
  let created_window = false;
  let previous: unknown;

  const bridge: HostBridge = {
    async invoke(command, args = {}) {
      // A copy, as the real channel serialises the arguments.
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) as Record<string, unknown> });
      const handler = handlers.get(command);
      if (!handler) throw `command ${command} not found`;
      const value = await handler(args);
      return value === undefined ? null : value;
    },
    async listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      const entry = (message: HostEvent) => handler(message);
      listeners.get(event)!.add(entry);
      return () => {
        listeners.get(event)?.delete(entry);
      };
    },
  };

  const fake: FakeHost = {
    bridge,
    calls,
    on(command, handler) {
      handlers.set(command, handler);
      return fake;
    },
    emit(event, payload) {
      for (const handler of Array.from(listeners.get(event) ?? [])) handler({ event, payload });
    },
    listener_count: (event) => listeners.get(event)?.size ?? 0,
    install() {
      const scope = globalThis as unknown as { window?: Record<string, unknown> };
      if (typeof scope.window === 'undefined') {
        scope.window = {};
        created_window = true;
      }
      previous = scope.window!.__ZEV_HOST__;
      scope.window!.__ZEV_HOST__ = bridge;
      return fake;
    },
    uninstall() {
      const scope = globalThis as unknown as { window?: Record<string, unknown> };
      if (created_window) {
        delete scope.window;
        created_window = false;
      } else if (scope.window) {
        if (previous === undefined) delete scope.window.__ZEV_HOST__;
        else scope.window.__ZEV_HOST__ = previous;
      }
    },
  };
  return fake;
}
