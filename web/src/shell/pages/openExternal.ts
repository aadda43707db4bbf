// Opens a URL outside the application: the system browser through the desktop host's opener,
// a new tab elsewhere.
import type { MouseEvent } from 'react';
import { has_host_bridge, open_url } from '../../host';
import { is_desktop_shell } from '../platform';

export async function open_external_url(url: string): Promise<void> {
  if (is_desktop_shell() && has_host_bridge()) {
    await open_url(url);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

/**
 * A "_blank" link to a page of our own origin (the legal pages) has no window to open in inside
 * the desktop host, and the host's click listener takes only http(s), mailto and tel links. So
 * the click goes to the host's opener, which maps the local origin to the public web origin and
 * opens the system browser. Elsewhere the link opens as a link.
 */
export function open_own_link_through_host(event: MouseEvent<HTMLAnchorElement>): void {
  if (event.defaultPrevented || event.button !== 0 || !is_desktop_shell() || !has_host_bridge()) return;
  let url: URL;
  try {
    url = new URL(event.currentTarget.href, document.baseURI);
  } catch {
    return;
  }
  if (url.origin !== window.location.origin) return;
  event.preventDefault();
  void open_url(url.href).catch((error: unknown) => console.error('opening the link failed', error));
}
