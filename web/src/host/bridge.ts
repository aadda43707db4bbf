// The desktop host's command bridge: window.__ZEV_HOST__, injected into the host's own pages.
// Commands are "plugin:<service>|<command>" for the host's services and bare names for the
// host's own commands; a refused or failed command rejects with the host's error text.

export type HostEvent<T = unknown> = { event: string; payload: T };

export type HostBridge = {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: HostEvent) => void): Promise<() => void>;
};

type HostWindow = { __ZEV_HOST__?: HostBridge };

export class HostError extends Error {
  readonly command: string;

  constructor(command: string, message: string) {
    super(message);
    this.name = 'HostError';
    this.command = command;
  }
}

export const NO_BRIDGE_MESSAGE = 'the desktop host bridge is not available';

export function host_bridge(): HostBridge | null {
  if (typeof window === 'undefined') return null;
  const bridge = (window as unknown as HostWindow).__ZEV_HOST__;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

export function has_host_bridge(): boolean {
  return host_bridge() !== null;
}

function error_text(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason);
  } catch {
    return String(reason);
  }
}

/** How long a call may stay unanswered before it fails, so that every call settles. */
export const CALL_TIMEOUT_MS = 30_000;

// Calls that wait for a person (the save dialog) or move large files get longer.
const LONG_CALL_TIMEOUT_MS: Record<string, number> = {
  'plugin:dialog|save': 30 * 60_000,
  'plugin:updater|download_and_install': 30 * 60_000,
  'plugin:http|fetch_send': 10 * 60_000,
  'plugin:http|fetch_read_body': 10 * 60_000,
};

export function call_timeout_ms(command: string): number {
  return LONG_CALL_TIMEOUT_MS[command] ?? CALL_TIMEOUT_MS;
}

/** Calls a host command; rejects with a HostError carrying the host's text, or when no answer comes in time. */
export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = host_bridge();
  if (!bridge) throw new HostError(command, NO_BRIDGE_MESSAGE);
  const timeout_ms = call_timeout_ms(command);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timed_out = new Promise<never>((_, reject) => {
    timer = setTimeout(
      () => reject(new HostError(command, `the desktop host did not answer ${command} within ${timeout_ms / 1000} s`)),
      timeout_ms,
    );
  });
  try {
    return (await Promise.race([bridge.invoke(command, args), timed_out])) as T;
  } catch (reason) {
    throw reason instanceof HostError ? reason : new HostError(command, error_text(reason));
  } finally {
    clearTimeout(timer);
  }
}

/** Listens to a host event; resolves to the function that stops listening. */
export async function listen<T = unknown>(event: string, handler: (payload: T, event: string) => void): Promise<() => void> {
  const bridge = host_bridge();
  if (!bridge) throw new HostError('listen', NO_BRIDGE_MESSAGE);
  return bridge.listen(event, (message) => handler(message.payload as T, message.event));
}
