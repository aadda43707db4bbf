// Links that open something inside the client: the root path with one of four query parameters.
// Parsing is strict (UUIDs version 4 only); everything else is left to the browser.

export type DeepLinkTarget = { kind: 'doc' | 'card'; workspaceId: string; topicId: string; entityId: string };

export const DEEP_LINK_PARAMS = ['openDoc', 'openCard', 'openDmPeer', 'openAiChat'] as const;

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export function is_uuid_v4(text: string): boolean {
  return UUID_V4.test(text);
}

function is_root_path(path: string): boolean {
  return path === '/' || path === '' || path === '/index.html';
}

/** "openDoc" first, then "openCard": workspace, topic and page or card id joined by "/". */
export function parse_deep_link(url: URL): DeepLinkTarget | null {
  for (const [param, kind] of [['openDoc', 'doc'], ['openCard', 'card']] as const) {
    const value = url.searchParams.get(param);
    if (value === null) continue;
    const parts = value.split('/').filter((part) => part !== '');
    if (parts.length !== 3 || !parts.every(is_uuid_v4)) return null;
    return { kind, workspaceId: parts[0], topicId: parts[1], entityId: parts[2] };
  }
  return null;
}

/** The peer a direct-chat link opens: a valid "openDmPeer", else the AI assistant for "openAiChat". */
export function direct_chat_link_peer(url: URL, aiBotUserId: string): string | null {
  const peer = url.searchParams.get('openDmPeer');
  if (peer !== null && is_uuid_v4(peer)) return peer;
  return url.searchParams.has('openAiChat') ? aiBotUserId : null;
}

/** The address without the given parameters (path, the other parameters and the fragment kept). */
export function address_without(url: URL, params: readonly string[]): string {
  const next = new URL(url.href);
  for (const param of params) next.searchParams.delete(param);
  return `${next.pathname}${next.search}${next.hash}`;
}

export type LinkContext = {
  /** The page's address, against which relative links resolve. */
  pageHref: string;
  /** Inside the desktop or the mobile host. */
  isInHost: boolean;
  isFirstPartyHost(host: string): boolean;
};

export function resolve_link(text: string, context: LinkContext): URL | null {
  try {
    return new URL(text, context.pageHref);
  } catch {
    return null;
  }
}

export function is_in_app_url(url: URL, context: LinkContext): boolean {
  if (!is_root_path(url.pathname)) return false;
  if (!DEEP_LINK_PARAMS.some((name) => url.searchParams.has(name))) return false;
  if (url.origin === new URL(context.pageHref).origin) return true;
  return context.isInHost && context.isFirstPartyHost(url.hostname);
}

/** A link to the client's own root carrying a deep-link parameter. */
export function is_in_app_link(text: string, context: LinkContext): boolean {
  const url = resolve_link(text, context);
  return url !== null && is_in_app_url(url, context);
}

export function link_target_for(text: string, context: LinkContext): '_self' | '_blank' {
  return is_in_app_link(text, context) ? '_self' : '_blank';
}

const SYSTEM_SCHEMES = ['http://', 'https://', 'mailto:', 'tel:'];

/** Inside the desktop host, the links the system opens (the opener maps nothing else). */
export function is_system_link(href: string, context: LinkContext): boolean {
  const lower = href.trim().toLowerCase();
  return SYSTEM_SCHEMES.some((scheme) => lower.startsWith(scheme)) && !is_in_app_link(href, context);
}
