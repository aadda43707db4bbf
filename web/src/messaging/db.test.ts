import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { openDB } from 'idb';
import { beforeEach, describe, expect, it, vi } from 'vitest';

type DbModule = typeof import('./db');
let db: DbModule;

const SECRET_B64 = Buffer.from(Uint8Array.from({ length: 32 }, (_, i) => i)).toString('base64');
const identity = { userId: 'u1', username: 'anna', email: 'a@x', publicKeyEdB64: 'cGs=', secretKeyEdB64: SECRET_B64 };

beforeEach(async () => {
  // A fresh browser profile and a fresh page for every test.
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  db = await import('./db');
});

async function raw_global_identity(): Promise<any> {
  const g = await openDB('quen-global');
  const row = await g.get('meta', 'identity');
  g.close();
  return row;
}

describe('per-user database', () => {
  it('a new database ends at version 7 with all eight stores and the migration progress at 0', async () => {
    db.setActiveUserId('u1');
    const user = await db.open_user_db();
    expect(user.version).toBe(7);
    expect([...user.objectStoreNames].sort()).toEqual(
      ['ai_messages', 'contacts', 'image_atr_cache', 'link_preview_cache', 'messages', 'meta', 'outbox', 'unread_counts'].sort(),
    );
    expect([...user.transaction('messages').store.indexNames].sort()).toEqual(['by-peer', 'by-peer-sort']);
    expect(await user.get('meta', 'dm.migration_progress.v1')).toEqual({ value: 0 });
    expect(await db.open_user_db()).toBe(user);
  });

  it.each([1, 2, 3, 4, 5, 6])('upgrades a version-%i database without losing rows or the sync cursor, counting its unread rows', async (from) => {
    // Older layouts, as each version left them
    const old = await openDB('quen-user-u2', from, {
      upgrade(d) {
        d.createObjectStore('meta');
        d.createObjectStore('contacts', { keyPath: 'user_id' }).createIndex('by-username', 'username');
        const m = d.createObjectStore('messages', { keyPath: 'id' });
        m.createIndex('by-peer', 'peerId');
        if (from >= 2) m.createIndex('by-peer-sort', ['peerId', 'created_at', 'id']);
        if (from >= 3) {
          d.createObjectStore('link_preview_cache', { keyPath: 'id' });
          d.createObjectStore('image_atr_cache', { keyPath: 'blobId' }).createIndex('by-lru', 'lastAccessAt');
        }
        if (from >= 4) d.createObjectStore('outbox', { keyPath: 'id' }).createIndex('by-peer-sort', ['peerId', 'created_at', 'id']);
        if (from >= 5) d.createObjectStore('ai_messages', { keyPath: 'key' }).createIndex('by-chat-sort', ['chatId', 'created_at', 'id']);
      },
    });
    await old.put('meta', { value: 42 }, 'sync.last_seq');
    await old.put('meta', { value: 900 }, 'dm.migration_progress.v1');
    await old.put('messages', { id: 'm1', peerId: 'p', from_id: 'p', to_id: 'u2', created_at: 1, plaintext: 'x' });
    await old.put('messages', { id: 'm2', peerId: 'p', from_id: 'p', to_id: 'u2', created_at: 2, plaintext: 'y', read: true });
    await old.put('messages', { id: 'm3', peerId: 'q', from_id: 'q', to_id: 'u2', created_at: 3, plaintext: 'z' });
    old.close();

    db.setActiveUserId('u2');
    const user = await db.open_user_db();
    expect(user.version).toBe(7);
    expect(await user.getAll('unread_counts')).toEqual([
      { peerId: 'p', unread: 1, unseen: 1 },
      { peerId: 'q', unread: 1, unseen: 1 },
    ]);
    expect(user.objectStoreNames.contains('outbox')).toBe(true);
    expect(user.objectStoreNames.contains('ai_messages')).toBe(true);
    expect(user.transaction('messages').store.indexNames.contains('by-peer-sort')).toBe(true);
    expect(await user.get('meta', 'sync.last_seq')).toEqual({ value: 42 });
    // Only databases from before version 6 start the legacy migration again.
    expect(await user.get('meta', 'dm.migration_progress.v1')).toEqual({ value: from < 6 ? 0 : 900 });
    expect(await user.getAllFromIndex('messages', 'by-peer-sort')).toHaveLength(3);
  });

  it('fails with NoActiveUserError without an active user, and clearing caches then does nothing', async () => {
    db.setActiveUserId(null);
    const error = await db.open_user_db().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(db.NoActiveUserError);
    expect((error as Error).name).toBe('NoActiveUserError');
    expect((error as Error).message).toBe('No active user — call setActiveUserId(userId) before accessing contacts/messages');
    expect(db.is_no_active_user_error(error)).toBe(true);
    await expect(db.clear_preview_caches()).resolves.toBeUndefined();
  });

  it('clears both preview caches of the active user and nothing else', async () => {
    db.setActiveUserId('u1');
    const user = await db.open_user_db();
    await user.put('link_preview_cache', { id: 'l' });
    await user.put('image_atr_cache', { blobId: 'b', lastAccessAt: 1 });
    await user.put('meta', { value: 5 }, 'sync.last_seq');
    await db.clear_preview_caches();
    expect(await user.count('link_preview_cache')).toBe(0);
    expect(await user.count('image_atr_cache')).toBe(0);
    expect(await user.get('meta', 'sync.last_seq')).toEqual({ value: 5 });
  });

  it('deletes a database and opens it anew afterwards', async () => {
    db.setActiveUserId('u1');
    const user = await db.open_user_db();
    await user.put('meta', { value: 5 }, 'sync.last_seq');
    await db.delete_database('quen-user-u1');
    const again = await db.open_user_db();
    expect(again).not.toBe(user);
    expect(await again.get('meta', 'sync.last_seq')).toBeUndefined();
  });
});

describe('identity row', () => {
  it('stores the secret key only sealed, and reads it back', async () => {
    await db.save_identity_row(identity);
    const raw = await raw_global_identity();
    expect(raw.secretKeyEdB64).toBe('');
    expect(JSON.stringify(raw)).not.toContain(SECRET_B64);
    expect(raw.secretKeyEdSealed.iv).toBeInstanceOf(Uint8Array);
    expect(await db.load_identity_row()).toEqual(identity);
  });

  it('keeps the device key non-extractable', async () => {
    const key = await db.get_device_key();
    expect(key.extractable).toBe(false);
    expect(key.algorithm.name).toBe('AES-GCM');
    await expect(crypto.subtle.exportKey('raw', key)).rejects.toThrow();
  });

  it('seals a secret found in the clear the first time it is read', async () => {
    const g = await db.open_global_db();
    await g.put('meta', { ...identity }, 'identity');
    expect(await db.load_identity_row()).toEqual(identity);
    const raw = await raw_global_identity();
    expect(raw.secretKeyEdB64).toBe('');
    expect(raw.secretKeyEdSealed).toBeDefined();
  });

  it('reads a sealed secret that no longer opens as no secret', async () => {
    await db.save_identity_row(identity);
    const g = await db.open_global_db();
    const raw = await g.get('meta', 'identity');
    await g.put('meta', { ...(raw as object), userId: 'someone-else' }, 'identity');
    expect((await db.load_identity_row())!.secretKeyEdB64).toBe('');
  });

  it('forgets the secret on sign-out and deletes a row without a text e-mail', async () => {
    await db.save_identity_row(identity);
    await db.forget_identity_secret();
    expect(await db.load_identity_row()).toEqual({ ...identity, secretKeyEdB64: '' });
    expect((await raw_global_identity()).secretKeyEdSealed).toBeUndefined();

    const g = await db.open_global_db();
    await g.put('meta', { ...identity, email: null }, 'identity');
    expect(await db.load_identity_row()).toBeNull();
    expect(await raw_global_identity()).toBeUndefined();
  });
});

describe('one-time copy of the legacy database', () => {
  async function make_legacy(identityRow: unknown, extra?: (d: any) => Promise<void>) {
    const legacy = await openDB('quen-v1', 2, {
      upgrade(d) {
        d.createObjectStore('meta');
        d.createObjectStore('contacts', { keyPath: 'user_id' }).createIndex('by-username', 'username');
        d.createObjectStore('messages', { keyPath: 'id' }).createIndex('by-peer', 'peerId');
      },
    });
    if (identityRow !== undefined) await legacy.put('meta', identityRow, 'identity');
    await legacy.put('meta', { value: 77 }, 'sync.last_seq');
    await legacy.put('contacts', { user_id: 'c1', username: 'bob' });
    await legacy.put('messages', { id: 'm1', peerId: 'c1', from_id: 'c1', to_id: 'u9', created_at: 5, plaintext: 'hi' });
    await extra?.(legacy);
    legacy.close();
  }
  const exists = async (name: string) => (await indexedDB.databases()).some((d) => d.name === name);

  it('copies identity, contacts, messages and cursor, then deletes the legacy database', async () => {
    await make_legacy({ ...identity, userId: 'u9' });
    expect(await db.load_identity_row()).toEqual({ ...identity, userId: 'u9' });
    expect(await exists('quen-v1')).toBe(false);
    expect(db.get_active_user()).toBeNull();
    const user = await db.open_user_db_for('u9');
    expect(await user.get('contacts', 'c1')).toEqual({ user_id: 'c1', username: 'bob' });
    expect((await user.get('messages', 'm1'))!.plaintext).toBe('hi');
    expect(await user.get('meta', 'sync.last_seq')).toEqual({ value: 77 });
    expect(await user.getAll('unread_counts')).toEqual([{ peerId: 'c1', unread: 1, unseen: 1 }]);
    expect((await raw_global_identity()).secretKeyEdB64).toBe('');
  });

  it('keeps an identity already in the global database but still copies the rows, and counts them with the rows there', async () => {
    await db.save_identity_row(identity);
    // The user's database already holds an unread row, and another under the id the copy brings.
    const store = await import('./messageStore');
    db.setActiveUserId('u9');
    await store.put_messages([
      { id: 'm0', peerId: 'c1', from_id: 'c1', to_id: 'u9', created_at: 1, plaintext: 'a' },
      { id: 'm1', peerId: 'c1', from_id: 'c1', to_id: 'u9', created_at: 2, plaintext: 'b' },
    ]);
    db.setActiveUserId(null);
    await make_legacy({ ...identity, userId: 'u9', email: 'old@x' });
    expect(await db.load_identity_row()).toEqual(identity);
    const user = await db.open_user_db_for('u9');
    expect(await user.count('messages')).toBe(2);
    expect(await user.getAll('unread_counts')).toEqual([{ peerId: 'c1', unread: 2, unseen: 2 }]);
  });

  it('deletes a legacy database whose identity has no e-mail without copying anything', async () => {
    await make_legacy({ userId: 'u9', username: 'x' });
    expect(await db.load_identity_row()).toBeNull();
    expect(await exists('quen-v1')).toBe(false);
    expect(await exists('quen-user-u9')).toBe(false);
  });

  it('runs at most once per page load', async () => {
    expect(await db.load_identity_row()).toBeNull();
    await make_legacy({ ...identity, userId: 'u9' });
    expect(await db.load_identity_row()).toBeNull();
    expect(await exists('quen-v1')).toBe(true);
  });
});

describe('a legacy copy that fails', () => {
  it('leaves the new databases as they were, closes the legacy database and resets the active user', async () => {
    const legacy = await openDB('quen-v1', 2, {
      upgrade(d) {
        d.createObjectStore('meta');
        d.createObjectStore('contacts', { keyPath: 'user_id' }).createIndex('by-username', 'username');
        // Out-of-line keys here: a row without `id` cannot go into the new store.
        d.createObjectStore('messages').createIndex('by-peer', 'peerId');
      },
    });
    await legacy.put('meta', { ...identity, userId: 'u9' }, 'identity');
    await legacy.put('contacts', { user_id: 'c1', username: 'bob' });
    await legacy.put('messages', { peerId: 'c1', plaintext: 'no id' }, 'k1');
    legacy.close();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);

    expect(await db.load_identity_row()).toBeNull();
    expect(warn).toHaveBeenCalledWith('legacy database copy failed', expect.anything());
    expect(db.get_active_user()).toBeNull();
    const user = await db.open_user_db_for('u9');
    expect(await user.count('contacts')).toBe(0);
    expect(await raw_global_identity()).toBeUndefined();
    // The legacy database is kept for the next page load, and no connection of ours holds it.
    const deleted = await new Promise<string>((resolve) => {
      const request = indexedDB.deleteDatabase('quen-v1');
      request.onsuccess = () => resolve('deleted');
      request.onblocked = () => resolve('blocked');
    });
    expect(deleted).toBe('deleted');
    warn.mockRestore();
  });
});
