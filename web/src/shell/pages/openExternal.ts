// Opens a URL outside the application: the system browser through the desktop host's opener,
// a new tab elsewhere.
import { is_desktop_shell } from '../platform';

type HostBridge = { invoke(command: string, args?: Record<string, unknown>): Promise<unknown> };

export async function open_external_url(url: string): Promise<void> {
  const bridge = (window as unknown as { __ZEV_HOST__?: HostBridge }).__ZEV_HOST__;
  if (is_desktop_shell() && bridge) {
    await bridge.invoke('plugin:opener|open_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
