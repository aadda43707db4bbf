// The public viewer's address: "/p/<token>" or "/p/<token>/<page id>", each one path segment.
export type PublicRoute = { token: string; pageId: string | null };

export function parse_public_path(pathname: string): PublicRoute | null {
  const path = pathname.replace(/\/+$/, '');
  const match = /^\/p\/([^/]+)(?:\/([^/]+))?$/.exec(path);
  if (!match) return null;
  try {
    const token = decodeURIComponent(match[1]);
    const pageId = match[2] === undefined ? null : decodeURIComponent(match[2]);
    return token === '' || pageId === '' ? null : { token, pageId };
  } catch {
    return null;
  }
}

export function public_path(token: string, pageId: string): string {
  return `/p/${encodeURIComponent(token)}/${encodeURIComponent(pageId)}`;
}
