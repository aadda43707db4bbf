// The link-preview cache: a page's preview answer and its picture, sealed, kept for 7 days.
import { stored_bytes } from './attachmentCache';
import { live_cache_env, type CacheEnv } from './cacheEnv';
import type { LinkPreviewAnswer } from './linkPreviewApi';

const STORE = 'link_preview_cache';
export const LINK_PREVIEW_TTL_MS = 604_800_000;

export type CachedLinkPreview = { meta: LinkPreviewAnswer; image: { bytes: Uint8Array; mime: string } | null };

/** The page address without its fragment; an address that does not parse stays as it is. */
export function link_preview_cache_id(url: string): string {
  try {
    const parsed = new URL(url);
    parsed.hash = '';
    return parsed.href;
  } catch {
    return url;
  }
}

export function pack_link_preview(meta: LinkPreviewAnswer, image: Uint8Array | null, imageMime: string | null): Uint8Array {
  const json = new TextEncoder().encode(JSON.stringify({ meta, imageMime }));
  const picture = image ?? new Uint8Array(0);
  const packed = new Uint8Array(4 + json.length + picture.length);
  new DataView(packed.buffer).setUint32(0, json.length, true);
  packed.set(json, 4);
  packed.set(picture, 4 + json.length);
  return packed;
}

export function unpack_link_preview(packed: Uint8Array): CachedLinkPreview {
  const view = new DataView(packed.buffer, packed.byteOffset, packed.byteLength);
  const length = view.getUint32(0, true);
  if (4 + length > packed.length) throw new Error('truncated preview');
  const head = JSON.parse(new TextDecoder().decode(packed.subarray(4, 4 + length))) as { meta: LinkPreviewAnswer; imageMime: string | null };
  const picture = packed.subarray(4 + length);
  return {
    meta: head.meta,
    image: picture.length > 0 ? { bytes: picture.slice(), mime: head.imageMime || 'image/jpeg' } : null,
  };
}

export async function read_link_preview(url: string, env: CacheEnv = live_cache_env): Promise<CachedLinkPreview | null> {
  const key = env.key();
  if (!key) return null;
  const db = await env.db();
  const id = link_preview_cache_id(url);
  const row = (await db.get(STORE, id)) as { encrypted?: unknown; fetchedAt?: unknown } | undefined;
  if (!row) return null;
  const isFresh = typeof row.fetchedAt === 'number' && env.now() - row.fetchedAt <= LINK_PREVIEW_TTL_MS;
  const encrypted = stored_bytes(row.encrypted);
  try {
    if (!isFresh || !encrypted) throw new Error('stale');
    return unpack_link_preview(env.open(encrypted, key));
  } catch {
    await db.delete(STORE, id);
    return null;
  }
}

export async function write_link_preview(
  url: string,
  meta: LinkPreviewAnswer,
  image: Uint8Array | null,
  imageMime: string | null,
  env: CacheEnv = live_cache_env,
): Promise<void> {
  const key = env.key();
  if (!key) return;
  const db = await env.db();
  const id = link_preview_cache_id(url);
  await db.put(STORE, { id, encrypted: env.seal(pack_link_preview(meta, image, imageMime), key), fetchedAt: env.now() });
}
