// Runs one command-bridge call inside the host's page and reports how it settled, so a test
// can assert on a refusal as readily as on a result.
import type { HostHandle } from '../support/host';

export type CallOutcome = { ok: true; value: unknown } | { ok: false; error: string };

export function callBridge(host: HostHandle, command: string, args: Record<string, unknown> = {}): Promise<CallOutcome> {
  return host.page.evaluate(
    async (name: string, values: Record<string, unknown>) => {
      const bridge = (window as unknown as { __ZEV_HOST__: { invoke(c: string, a: unknown): Promise<unknown> } })
        .__ZEV_HOST__;
      try {
        return { ok: true, value: await bridge.invoke(name, values) };
      } catch (error) {
        return { ok: false, error: String(error) };
      }
    },
    command,
    args,
  );
}
