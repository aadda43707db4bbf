// Addresses of the files pages show. A page stores its own uploads as "/api/docs/assets/<id>";
// every file address goes through `resolve_doc_file_url` before an element loads it, which turns
// the service's stored forms into signed URLs an <img> can load without a token.
import { get_dm_blob_url, get_vault_blob_url, get_workspace_blob_url } from '../../messaging';
import { api_url } from '../../shell';
import { doc_asset_signed_url } from './assetSignedUrl';
import { doc_asset_id, is_uuid, PLACEHOLDER_BASE } from './assetPaths';

export { doc_asset_id, doc_asset_url, is_uuid, public_doc_asset_path, public_file_url } from './assetPaths';

type Route = { pattern: RegExp; resolve: (ids: string[], query: URLSearchParams) => Promise<string> };

const mime_of = (query: URLSearchParams) => query.get('mime') || 'application/octet-stream';

const ROUTES: Route[] = [
  { pattern: /^\/api\/docs\/assets-signed\/([^/]+)$/, resolve: ([id]) => doc_asset_signed_url(id) },
  { pattern: /^\/api\/dm-uploads(?:-signed)?\/([^/]+)$/, resolve: ([id]) => get_dm_blob_url(id, 'full') },
  {
    pattern: /^\/api\/workspaces\/([^/]+)\/blobs-signed\/([^/]+)$/,
    resolve: ([workspace, blob], query) => get_workspace_blob_url(workspace, blob, mime_of(query)),
  },
  { pattern: /^\/api\/workspaces\/([^/]+)\/blobs\/([^/]+)$/, resolve: ([workspace, blob]) => get_workspace_blob_url(workspace, blob, 'image/jpeg') },
  { pattern: /^\/api\/vault-upload-signed\/([^/]+)$/, resolve: ([id], query) => get_vault_blob_url(id, mime_of(query)) },
  { pattern: /^\/api\/vault-upload\/([^/]+)$/, resolve: ([id]) => get_vault_blob_url(id, 'image/jpeg') },
];

/** The URL a text stands for: absolute http(s) as it is, anything else a path on the API origin. */
function parse_file_url(text: string): URL | null {
  try {
    if (/^https?:\/\//i.test(text)) return new URL(text);
    return new URL(api_url(text.startsWith('/') ? text : `/${text}`), PLACEHOLDER_BASE);
  } catch {
    return null;
  }
}

/** The path with trailing slashes dropped and runs of slashes made one. */
function normalized_path(path: string): string {
  return path.replace(/\/{2,}/g, '/').replace(/\/+$/, '');
}

/** The URL an element loads a page file from; texts of no known form come back unchanged. */
export async function resolve_doc_file_url(url: string): Promise<string> {
  const assetId = doc_asset_id(url);
  if (assetId !== null) return doc_asset_signed_url(assetId);
  const parsed = parse_file_url(url);
  if (!parsed) return url;
  const path = normalized_path(parsed.pathname);
  for (const route of ROUTES) {
    const match = route.pattern.exec(path);
    if (!match) continue;
    const ids = match.slice(1);
    if (!ids.every(is_uuid)) return url;
    return route.resolve(ids, parsed.searchParams);
  }
  return url;
}
