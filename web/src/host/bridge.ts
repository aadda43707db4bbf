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

/** Calls a host command; rejects with a HostError carrying the host's text. */
export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = host_bridge();
  if (!bridge) throw new HostError(command, NO_BRIDGE_MESSAGE);
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (reason) {
    throw new HostError(command, error_text(reason));
  }
}

/** Listens to a host event; resolves to the function that stops listening. */
export async function listen<T = unknown>(event: string, handler: (payload: T, event: string) => void): Promise<() => void> {
  const bridge = host_bridge();
  if (!bridge) throw new HostError('listen', NO_BRIDGE_MESSAGE);
  return bridge.listen(event, (message) => handler(message.payload as T, message.event));
}
