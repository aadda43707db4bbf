// The stored forms of page-file addresses, apart from the resolver: the public viewer's small
// entry rewrites them without the app's messaging.
import { api_url } from '../../shell/platform';

export const PLACEHOLDER_BASE = 'http://placeholder.invalid';
const ASSET_PATH = /^\/api\/docs\/assets\/([^/]+)$/;

/** Versions 1 to 8, variants 8, 9, a and b, any case. */
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export function is_uuid(text: string): boolean {
  return UUID.test(text);
}

/** The stored address of an uploaded page file. */
export function doc_asset_url(assetId: string): string {
  return `/api/docs/assets/${encodeURIComponent(assetId)}`;
}

/** The asset a URL names (its path exactly "/api/docs/assets/<id>"), else null. */
export function doc_asset_id(url: string): string | null {
  let path: string;
  try {
    path = new URL(url, PLACEHOLDER_BASE).pathname;
  } catch {
    return null;
  }
  const match = ASSET_PATH.exec(path);
  if (!match) return null;
  try {
    const id = decodeURIComponent(match[1]);
    return id === '' ? null : id;
  } catch {
    return null;
  }
}

/** Where a public link serves a page file: no token, only the link's own pages. */
export function public_doc_asset_path(token: string, assetId: string): string {
  return `/api/public/docs/${encodeURIComponent(token)}/assets/${encodeURIComponent(assetId)}`;
}

/** A page file's address for a public link: its own uploads through the link, others unchanged. */
export function public_file_url(token: string, url: string): string {
  const assetId = doc_asset_id(url);
  return assetId === null ? url : api_url(public_doc_asset_path(token, assetId));
}
