// Signed URLs of page files, one cache for the page: an entry serves while it has more than 30 s
// left, and viewers that ask for the same file at once share one request. A failure is never
// kept, so the next viewer asks again.
import { api_fetch, api_path, BAD_ANSWER_TEXT, bearer_headers } from '../../session';
import { api_url, resolve_media_url } from '../../shell';
import { numeric } from './records';

const REUSE_MARGIN_S = 30;

type Entry = { pending: Promise<{ url: string; expiresAt: number }>; settled: { url: string; expiresAt: number } | null };

const cache = new Map<string, Entry>();

export function clear_doc_asset_urls(): void {
  cache.clear();
}

async function fetch_signed_url(assetId: string): Promise<{ url: string; expiresAt: number }> {
  const res = await api_fetch(api_url(api_path`/api/docs/assets/${assetId}/signed-url`), { headers: bearer_headers() });
  let body: Record<string, unknown> = {};
  try {
    const parsed: unknown = await res.json();
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) body = parsed as Record<string, unknown>;
  } catch {
    // read as {}
  }
  if (!res.ok) {
    const code = typeof body.error === 'string' && body.error.trim() ? body.error : null;
    throw new Error(code ?? `docs asset signed url (${res.status})`);
  }
  const url = typeof body.url === 'string' ? body.url.trim() : '';
  const expiresAt = numeric(body.expires_at, NaN);
  if (!url || !Number.isFinite(expiresAt)) throw new Error(BAD_ANSWER_TEXT);
  return { url: resolve_media_url(url), expiresAt };
}

export function doc_asset_signed_url(assetId: string, nowMs: number = Date.now()): Promise<string> {
  const nowS = Math.floor(nowMs / 1000);
  const hit = cache.get(assetId);
  if (hit && (hit.settled === null || Math.floor(hit.settled.expiresAt) > nowS + REUSE_MARGIN_S)) {
    return hit.pending.then((signed) => signed.url);
  }
  const entry: Entry = { pending: fetch_signed_url(assetId), settled: null };
  cache.set(assetId, entry);
  entry.pending.then(
    (signed) => {
      entry.settled = signed;
    },
    () => {
      if (cache.get(assetId) === entry) cache.delete(assetId);
    },
  );
  return entry.pending.then((signed) => signed.url);
}
