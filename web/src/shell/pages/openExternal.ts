// Opens a URL outside the application: the system browser through the desktop host's opener,
// a new tab elsewhere.
import { has_host_bridge, open_url } from '../../host';
import { is_desktop_shell } from '../platform';

export async function open_external_url(url: string): Promise<void> {
  if (is_desktop_shell() && has_host_bridge()) {
    await open_url(url);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
