// The attachment cache: sealed bytes of pictures, files, voice messages and thumbnails, kept
// within a total size and evicted by least recent access.
import { attachment_cache_limit_bytes, ATTACHMENT_ROW_LIMIT_BYTES } from './cacheSettings';
import { live_cache_env, type CacheEnv } from './cacheEnv';

const STORE = 'image_atr_cache';

export type ImageCacheEntry = { blobId: string; mime: string; encrypted: Uint8Array; byteLength: number; lastAccessAt: number };

/** Stored bytes, whichever realm's Uint8Array the database handed back. */
export function stored_bytes(value: unknown): Uint8Array | null {
  if (!ArrayBuffer.isView(value)) return null;
  return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
}

function as_entry(value: unknown): ImageCacheEntry | null {
  const row = value as Partial<ImageCacheEntry> | undefined;
  const encrypted = stored_bytes(row?.encrypted);
  if (!row || typeof row.blobId !== 'string' || !encrypted) return null;
  return {
    blobId: row.blobId,
    mime: typeof row.mime === 'string' ? row.mime : '',
    encrypted,
    byteLength: typeof row.byteLength === 'number' ? row.byteLength : encrypted.length,
    lastAccessAt: typeof row.lastAccessAt === 'number' ? row.lastAccessAt : 0,
  };
}

export async function read_cached_image(key: string, env: CacheEnv = live_cache_env): Promise<{ bytes: Uint8Array; mime: string } | null> {
  const atRestKey = env.key();
  if (!atRestKey) return null;
  const db = await env.db();
  const row = as_entry(await db.get(STORE, key));
  if (!row) return null;
  let bytes: Uint8Array;
  try {
    bytes = env.open(row.encrypted, atRestKey);
  } catch {
    await db.delete(STORE, key);
    return null;
  }
  await db.put(STORE, { ...row, lastAccessAt: env.now() });
  return { bytes, mime: row.mime };
}

/** Deletes least recently read rows until `incoming` more bytes fit the limit. */
async function make_room(db: Awaited<ReturnType<CacheEnv['db']>>, incoming: number, limit: number, replacing?: string): Promise<void> {
  const tx = db.transaction(STORE, 'readwrite');
  let total = 0;
  for (const value of await tx.store.getAll()) {
    const row = as_entry(value);
    if (row && row.blobId !== replacing) total += row.byteLength;
  }
  let cursor = await tx.store.index('by-lru').openCursor();
  while (cursor && total + incoming > limit) {
    const row = as_entry(cursor.value);
    if (row?.blobId !== replacing) total -= row?.byteLength ?? 0;
    await cursor.delete();
    cursor = await cursor.continue();
  }
  await tx.done;
}

export async function write_cached_image(key: string, mime: string, bytes: Uint8Array, env: CacheEnv = live_cache_env): Promise<void> {
  const atRestKey = env.key();
  if (!atRestKey) return;
  const limit = attachment_cache_limit_bytes();
  if (bytes.length > ATTACHMENT_ROW_LIMIT_BYTES || bytes.length > limit) return;
  const db = await env.db();
  await make_room(db, bytes.length, limit, key);
  const entry: ImageCacheEntry = { blobId: key, mime, encrypted: env.seal(bytes, atRestKey), byteLength: bytes.length, lastAccessAt: env.now() };
  await db.put(STORE, entry);
}

export async function prune_attachment_cache(env: CacheEnv = live_cache_env): Promise<void> {
  if (!env.key()) return;
  const db = await env.db();
  const tx = db.transaction(STORE, 'readwrite');
  for (const value of await tx.store.getAll()) {
    const row = as_entry(value);
    if (row && row.byteLength > ATTACHMENT_ROW_LIMIT_BYTES) await tx.store.delete(row.blobId);
  }
  await tx.done;
  await make_room(db, 0, attachment_cache_limit_bytes());
}

export async function clear_attachment_cache(env: CacheEnv = live_cache_env): Promise<void> {
  const db = await env.db();
  await db.clear(STORE);
}
