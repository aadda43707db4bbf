// Short-lived viewing URLs of attachments, for <img> and <video> elements that cannot send a
// bearer token. One cache for the page: an entry serves until 45 s before it expires, and viewers
// that ask for the same one at once share its request.
import { api_fetch, BAD_ANSWER_TEXT, bearer_headers } from '../../session';
import { api_url, resolve_media_url } from '../../shell';
import { path_id } from './blobDownloads';
import { answer_error_code, parse_json_object } from './xhrRequest';

export const SIGNED_URL_REUSE_MARGIN_S = 45;

export type DmUrlVariant = 'full' | 'chat' | 'thumb';
export type SignedUrl = { url: string; expiresAt: number };

const cache = new Map<string, SignedUrl>();
const inFlight = new Map<string, Promise<SignedUrl>>();

const now_s = () => Date.now() / 1000;

export function clear_signed_url_cache(): void {
  cache.clear();
  inFlight.clear();
}

function read_signed_url(text: string): SignedUrl {
  const answer = parse_json_object(text);
  const url = typeof answer?.url === 'string' ? answer.url.trim() : '';
  const raw = answer?.expires_at;
  const expiresAt = typeof raw === 'number' ? raw : typeof raw === 'string' && raw.trim() !== '' ? Number(raw) : NaN;
  if (!url || !Number.isFinite(expiresAt)) throw new Error(BAD_ANSWER_TEXT);
  return { url: resolve_media_url(url), expiresAt };
}

async function fetch_signed_url(path: string, label: string): Promise<SignedUrl> {
  const res = await api_fetch(api_url(path), { headers: bearer_headers() });
  const text = await res.text().catch(() => '');
  if (!res.ok) throw new Error(answer_error_code(text) ?? `${label} (${res.status})`);
  return read_signed_url(text);
}

function cached_signed_url(key: string, path: string, label: string): Promise<string> {
  const hit = cache.get(key);
  if (hit && hit.expiresAt > now_s() + SIGNED_URL_REUSE_MARGIN_S) return Promise.resolve(hit.url);
  let pending = inFlight.get(key);
  if (!pending) {
    pending = fetch_signed_url(path, label);
    inFlight.set(key, pending);
    const request = pending;
    // Settled before any caller hears of it, so a caller that asks again finds the new state.
    const forget = () => {
      if (inFlight.get(key) !== request) return false;
      inFlight.delete(key);
      return true;
    };
    request.then(
      (signed) => {
        if (forget()) cache.set(key, signed);
      },
      () => {
        if (forget()) cache.delete(key);
      },
    );
  }
  return pending.then((signed) => signed.url);
}

const type_or_default = (mime: string | null | undefined) => (mime ?? '').trim() || 'application/octet-stream';

export async function get_dm_blob_url(blobId: string, variant: DmUrlVariant = 'full'): Promise<string> {
  const suffix = variant === 'full' ? '' : `:${variant}`;
  const query = variant === 'full' ? '' : `?display=${variant}`;
  return cached_signed_url(`dm:${blobId}${suffix}`, `/api/dm-uploads/${path_id(blobId)}/signed-url${query}`, 'dm signed url');
}

export async function get_workspace_blob_url(workspaceId: string, blobId: string, mime: string | null | undefined): Promise<string> {
  const type = type_or_default(mime);
  const path = `/api/workspaces/${path_id(workspaceId)}/blobs/${path_id(blobId)}/signed-url?${new URLSearchParams({ mime: type })}`;
  return cached_signed_url(`ws:${workspaceId}:${blobId}:${type}`, path, 'workspace signed url');
}

export async function get_vault_blob_url(blobId: string, mime: string | null | undefined): Promise<string> {
  const type = type_or_default(mime);
  const path = `/api/vault-upload/${path_id(blobId)}/signed-url?${new URLSearchParams({ mime: type })}`;
  return cached_signed_url(`vault:${blobId}:${type}`, path, 'vault signed url');
}

/** A direct-chat image's preview ("chat" or "thumb") and full URLs, asked for together. */
export async function get_dm_image_urls(blobId: string, preview: 'chat' | 'thumb' = 'chat'): Promise<{ preview: string; full: string }> {
  const [previewUrl, full] = await Promise.all([get_dm_blob_url(blobId, preview), get_dm_blob_url(blobId, 'full')]);
  return { preview: previewUrl, full };
}
