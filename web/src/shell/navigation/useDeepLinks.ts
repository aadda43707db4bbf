// Deep links: the one in the address at sign-in, and clicks on in-app links; inside the desktop
// host, clicks on outside links go to the system browser instead of a new web-view window.
import { useEffect, useRef } from 'react';
import { has_host_bridge, open_url } from '../../host';
import { is_desktop_shell } from '../platform';
import { address_without, direct_chat_link_peer, is_in_app_url, is_system_link, parse_deep_link, resolve_link, type DeepLinkTarget } from './deepLinks';
import { live_link_context } from './liveLinks';

export type DeepLinkActions = {
  /** Closes settings, the topics screen and the sidebar workspace, and selects the direct chat. */
  openDirectChat(peerId: string): void;
  /** Opens the topic (and then the page or card); `signal` aborts when the result is no longer wanted. */
  applyWorkspaceLink(target: DeepLinkTarget, signal: AbortSignal, removeFromAddress: () => void): Promise<void>;
};

export const DEEP_LINK_FAILED_WARNING = 'Диплинк: не удалось открыть';

/** The anchor a click landed in, when it has an href. */
function clicked_link(event: MouseEvent): HTMLAnchorElement | null {
  const target = event.target;
  if (!(target instanceof Element)) return null;
  const link = target.closest('a');
  return link instanceof HTMLAnchorElement && link.hasAttribute('href') ? link : null;
}

function replace_address(address: string) {
  window.history.replaceState(null, '', address);
}

type Options = { isSignedIn: boolean; aiBotUserId: string; actions: DeepLinkActions };

export function useDeepLinks({ isSignedIn, aiBotUserId, actions }: Options): void {
  const actionsRef = useRef(actions);
  actionsRef.current = actions;
  const inFlight = useRef<AbortController | null>(null);

  const startWorkspaceLink = (target: DeepLinkTarget, param: 'openDoc' | 'openCard' | null) => {
    inFlight.current?.abort();
    const controller = new AbortController();
    inFlight.current = controller;
    const removeFromAddress = () => {
      if (param) replace_address(address_without(new URL(window.location.href), [param]));
    };
    actionsRef.current.applyWorkspaceLink(target, controller.signal, removeFromAddress).catch((error: unknown) => {
      if (!controller.signal.aborted) console.warn(DEEP_LINK_FAILED_WARNING, error);
    });
  };

  // Once per sign-in: the link the app was opened with.
  const appliedForSession = useRef(false);
  useEffect(() => {
    if (!isSignedIn) {
      appliedForSession.current = false;
      return;
    }
    if (appliedForSession.current) return;
    appliedForSession.current = true;
    const address = new URL(window.location.href);
    const workspaceLink = parse_deep_link(address);
    if (workspaceLink) {
      startWorkspaceLink(workspaceLink, address.searchParams.has('openDoc') ? 'openDoc' : 'openCard');
      return;
    }
    const peer = direct_chat_link_peer(address, aiBotUserId);
    if (!peer) return;
    replace_address(address_without(address, ['openDmPeer', 'openAiChat']));
    actionsRef.current.openDirectChat(peer);
  }, [isSignedIn, aiBotUserId]);

  useEffect(() => () => inFlight.current?.abort(), []);

  // Clicks on in-app links, while signed in.
  useEffect(() => {
    if (!isSignedIn) return undefined;
    const handleClick = (event: MouseEvent) => {
      if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
      const link = clicked_link(event);
      if (!link) return;
      const context = live_link_context();
      const url = resolve_link(link.getAttribute('href') ?? '', context);
      if (!url || !is_in_app_url(url, context)) return;
      const workspaceLink = parse_deep_link(url);
      if (workspaceLink) {
        event.preventDefault();
        startWorkspaceLink(workspaceLink, null);
        return;
      }
      const peer = direct_chat_link_peer(url, aiBotUserId);
      if (!peer) return;
      event.preventDefault();
      actionsRef.current.openDirectChat(peer);
    };
    document.addEventListener('click', handleClick, true);
    return () => document.removeEventListener('click', handleClick, true);
  }, [isSignedIn, aiBotUserId]);

  // Outside links in the desktop host, from mount: one click opens one URL, in the system browser.
  useEffect(() => {
    if (!is_desktop_shell() || !has_host_bridge()) return undefined;
    const handleClick = (event: MouseEvent) => {
      if (event.defaultPrevented || event.button !== 0) return;
      const link = clicked_link(event);
      if (!link || !is_system_link(link.getAttribute('href') ?? '', live_link_context())) return;
      event.preventDefault();
      open_url(link.href).catch((error: unknown) => console.error('opening the link failed', error));
    };
    document.addEventListener('click', handleClick, true);
    return () => document.removeEventListener('click', handleClick, true);
  }, []);
}
