// The device's IndexedDB databases: one global database for the stored identity, and one per user
// for that user's contacts, messages, outbox, cursors and sealed caches.

import { openDB, unwrap, type DBSchema, type IDBPDatabase, type IDBPObjectStore } from 'idb';
import { base64_to_bytes } from './sodium';
import type { IdentityRow, LocalMessageRow, OutboxEntry, StoredContact } from './types';
import { recount_unread, UNREAD_COUNTS_STORE, type UnreadCountRow } from './unreadCounts';

export const GLOBAL_DB_NAME = 'quen-global';
export const GLOBAL_DB_VERSION = 2;
export const USER_DB_PREFIX = 'quen-user-';
export const USER_DB_VERSION = 7;
export const LEGACY_DB_NAME = 'quen-v1';
const LEGACY_DB_VERSION = 2;

export const META_SYNC_LAST_SEQ = 'sync.last_seq';
export const META_DM_MIGRATION_PROGRESS = 'dm.migration_progress.v1';
export const META_VAULT_AUTOLOCK_MINUTES = 'vault.autolock_minutes';
export const META_VAULT_LOCKING_DISABLED = 'vault.locking_disabled';

const IDENTITY_KEY = 'identity';
const DEVICE_KEY_KEY = 'device_key';

/** The identity as the database holds it: the secret key only sealed under the device key. */
interface StoredIdentity extends IdentityRow {
  secretKeyEdSealed?: { iv: Uint8Array<ArrayBuffer>; ciphertext: ArrayBuffer };
}

export interface GlobalDbSchema extends DBSchema {
  meta: { key: string; value: unknown };
}

export interface UserDbSchema extends DBSchema {
  meta: { key: string; value: unknown };
  contacts: { key: string; value: StoredContact; indexes: { 'by-username': string } };
  messages: {
    key: string;
    value: LocalMessageRow;
    indexes: { 'by-peer': string; 'by-peer-sort': [string, number, string] };
  };
  outbox: { key: string; value: OutboxEntry; indexes: { 'by-peer-sort': [string, number, string] } };
  unread_counts: { key: string; value: UnreadCountRow };
  link_preview_cache: { key: string; value: { id: string; [field: string]: unknown } };
  image_atr_cache: { key: string; value: { blobId: string; lastAccessAt: number; [field: string]: unknown }; indexes: { 'by-lru': number } };
  ai_messages: { key: string; value: { key: string; [field: string]: unknown }; indexes: { 'by-chat-sort': [string, number, string] } };
}

export type UserDb = IDBPDatabase<UserDbSchema>;
export type GlobalDb = IDBPDatabase<GlobalDbSchema>;

// ---------------------------------------------------------------------------------------------
// Active user

export class NoActiveUserError extends Error {
  constructor() {
    super('No active user — call setActiveUserId(userId) before accessing contacts/messages');
    this.name = 'NoActiveUserError';
  }
}

let activeUserId: string | null = null;

export function setActiveUserId(userId: string | null): void {
  activeUserId = userId;
}

export function get_active_user(): string | null {
  return activeUserId;
}

/** Readers that may run during a sign-out stop quietly on exactly this error. */
export function is_no_active_user_error(error: unknown): error is NoActiveUserError {
  return error instanceof Error && error.name === 'NoActiveUserError';
}

// ---------------------------------------------------------------------------------------------
// Connections

const connections = new Map<string, Promise<IDBPDatabase<any>>>();

function shared_connection<T>(name: string, open: () => Promise<IDBPDatabase<any>>): Promise<T> {
  let pending = connections.get(name);
  if (!pending) {
    pending = open();
    connections.set(name, pending);
    pending.catch(() => {
      if (connections.get(name) === pending) connections.delete(name);
    });
  }
  return pending as Promise<T>;
}

function forget_connection(name: string): void {
  connections.delete(name);
}

export function user_db_name(userId: string): string {
  return USER_DB_PREFIX + userId;
}

/** Creates and upgrades the per-user stores; `oldVersion` is 0 for a new database. */
export function upgrade_user_db(db: IDBPDatabase<any>, oldVersion: number, tx: { objectStore(name: string): any; abort(): void }): void {
  const names = db.objectStoreNames;
  if (!names.contains('meta')) db.createObjectStore('meta');
  if (!names.contains('contacts')) {
    db.createObjectStore('contacts', { keyPath: 'user_id' }).createIndex('by-username', 'username');
  }
  if (!names.contains('messages')) {
    const messages = db.createObjectStore('messages', { keyPath: 'id' });
    messages.createIndex('by-peer', 'peerId');
    messages.createIndex('by-peer-sort', ['peerId', 'created_at', 'id']);
  }
  if (!names.contains('link_preview_cache')) db.createObjectStore('link_preview_cache', { keyPath: 'id' });
  if (!names.contains('image_atr_cache')) {
    db.createObjectStore('image_atr_cache', { keyPath: 'blobId' }).createIndex('by-lru', 'lastAccessAt');
  }
  if (!names.contains('ai_messages')) {
    db.createObjectStore('ai_messages', { keyPath: 'key' }).createIndex('by-chat-sort', ['chatId', 'created_at', 'id']);
  }
  if (oldVersion < 2 && names.contains('messages')) {
    const messages = tx.objectStore('messages');
    if (!messages.indexNames.contains('by-peer-sort')) messages.createIndex('by-peer-sort', ['peerId', 'created_at', 'id']);
  }
  if (oldVersion < 4 && !names.contains('outbox')) {
    db.createObjectStore('outbox', { keyPath: 'id' }).createIndex('by-peer-sort', ['peerId', 'created_at', 'id']);
  }
  if (oldVersion < 6 && names.contains('meta')) {
    // Legacy direct messages are migrated again from the start of the sync feed.
    tx.objectStore('meta').put({ value: 0 }, META_DM_MIGRATION_PROGRESS);
  }
  if (oldVersion < 7) {
    const counts = names.contains(UNREAD_COUNTS_STORE) ? tx.objectStore(UNREAD_COUNTS_STORE) : db.createObjectStore(UNREAD_COUNTS_STORE, { keyPath: 'peerId' });
    // Messages cached before the counts were kept are counted once, here; every write keeps them after.
    recount_unread(bare_store(tx.objectStore('messages')), bare_store(counts)).catch((error: unknown) => {
      console.warn('unread counts: counting the cached messages failed', error);
      abort_upgrade(tx);
    });
  }
}

/** The store under idb's wrapper, for code written against plain requests. */
function bare_store(store: IDBPObjectStore<any, any, any, any>): IDBObjectStore {
  return unwrap(store);
}

function abort_upgrade(tx: { abort(): void }): void {
  try {
    tx.abort();
  } catch {
    // the upgrade already ended
  }
}

function open_connection(name: string, version: number, upgrade: (db: IDBPDatabase<any>, oldVersion: number, tx: any) => void) {
  const opened = openDB(name, version, {
    upgrade: (db, oldVersion, _newVersion, tx) => upgrade(db, oldVersion, tx),
    // A connection closed by the browser (storage cleared, disk error) is opened anew next time.
    terminated: () => forget_connection(name),
  });
  return opened;
}

/** The database of one user; one shared connection per user id for the life of the page. */
export function open_user_db_for(userId: string): Promise<UserDb> {
  const name = user_db_name(userId);
  return shared_connection<UserDb>(name, () => open_connection(name, USER_DB_VERSION, upgrade_user_db));
}

export async function open_user_db(): Promise<UserDb> {
  const userId = activeUserId;
  if (userId === null) throw new NoActiveUserError();
  return open_user_db_for(userId);
}

export function open_global_db(): Promise<GlobalDb> {
  return shared_connection<GlobalDb>(GLOBAL_DB_NAME, () =>
    open_connection(GLOBAL_DB_NAME, GLOBAL_DB_VERSION, (db) => {
      if (!db.objectStoreNames.contains('meta')) db.createObjectStore('meta');
    }),
  );
}

/** Resolves when deleted, and also when another connection blocks the deletion. */
export async function delete_database(name: string): Promise<void> {
  const cached = connections.get(name);
  if (cached) {
    forget_connection(name);
    await cached.then((db) => db.close()).catch(() => undefined);
  }
  await new Promise<void>((resolve, reject) => {
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = () => resolve();
    request.onblocked = () => resolve();
    request.onerror = () => reject(request.error);
  });
}

/** Closes every shared connection (page teardown, tests). */
export async function close_all_databases(): Promise<void> {
  const pending = [...connections.values()];
  connections.clear();
  await Promise.all(pending.map((p) => p.then((db) => db.close()).catch(() => undefined)));
}

// ---------------------------------------------------------------------------------------------
// Identity and the device key

let deviceKey: Promise<CryptoKey> | null = null;

/**
 * The device's AES-GCM key, created on first use as non-extractable: script on the page can use it
 * but never read it, so a copy of the database alone does not reveal the secret key.
 */
function device_key(): Promise<CryptoKey> {
  if (!deviceKey) {
    deviceKey = (async () => {
      const db = await open_global_db();
      const stored = await db.get('meta', DEVICE_KEY_KEY);
      if (stored instanceof CryptoKey) return stored;
      const fresh = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      // Another tab may have stored its key meanwhile; the first one stored wins everywhere.
      const tx = db.transaction('meta', 'readwrite');
      const raced = await tx.store.get(DEVICE_KEY_KEY);
      if (raced instanceof CryptoKey) {
        await tx.done;
        return raced;
      }
      await tx.store.put(fresh, DEVICE_KEY_KEY);
      await tx.done;
      return fresh;
    })();
    deviceKey.catch(() => {
      deviceKey = null;
    });
  }
  return deviceKey;
}

/** The non-extractable key that seals the identity's secret key (exposed for checks of its form). */
export function get_device_key(): Promise<CryptoKey> {
  return device_key();
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function identity_aad(userId: string): Uint8Array<ArrayBuffer> {
  // Binds the sealed secret to its user, so it cannot be moved to another identity row.
  return encoder.encode(`quen-identity-secret:${userId}`);
}

async function seal_secret(userId: string, secretB64: string): Promise<StoredIdentity['secretKeyEdSealed']> {
  const key = await device_key();
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const ciphertext = await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: identity_aad(userId) }, key, encoder.encode(secretB64));
  return { iv, ciphertext };
}

async function open_secret(userId: string, sealed: NonNullable<StoredIdentity['secretKeyEdSealed']>): Promise<string | null> {
  try {
    const key = await device_key();
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: sealed.iv, additionalData: identity_aad(userId) }, key, sealed.ciphertext);
    return decoder.decode(plain);
  } catch {
    return null;
  }
}

function is_clear_secret(secretB64: string): boolean {
  try {
    const length = base64_to_bytes(secretB64).length;
    return length === 32 || length === 64;
  } catch {
    return false;
  }
}

async function to_stored(row: IdentityRow): Promise<StoredIdentity> {
  const stored: StoredIdentity = {
    userId: row.userId,
    username: row.username,
    email: row.email,
    publicKeyEdB64: row.publicKeyEdB64,
    secretKeyEdB64: '',
  };
  if (row.secretKeyEdB64) stored.secretKeyEdSealed = await seal_secret(row.userId, row.secretKeyEdB64);
  return stored;
}

export async function save_identity_row(row: IdentityRow): Promise<void> {
  const stored = await to_stored(row);
  const db = await open_global_db();
  await db.put('meta', stored, IDENTITY_KEY);
}

function is_object(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

export async function load_identity_row(): Promise<IdentityRow | null> {
  await run_legacy_copy_once();
  const db = await open_global_db();
  const raw = await db.get('meta', IDENTITY_KEY);
  if (!is_object(raw) || typeof raw.email !== 'string') {
    if (raw !== undefined) await db.delete('meta', IDENTITY_KEY);
    return null;
  }
  const stored = raw as unknown as StoredIdentity;
  const row: IdentityRow = {
    userId: String(stored.userId ?? ''),
    username: String(stored.username ?? ''),
    email: stored.email,
    publicKeyEdB64: typeof stored.publicKeyEdB64 === 'string' ? stored.publicKeyEdB64 : '',
    secretKeyEdB64: '',
  };
  if (stored.secretKeyEdSealed) {
    // A key that no longer opens (device key lost) reads as no key: the user signs in again.
    row.secretKeyEdB64 = (await open_secret(row.userId, stored.secretKeyEdSealed)) ?? '';
  } else if (typeof stored.secretKeyEdB64 === 'string' && stored.secretKeyEdB64) {
    row.secretKeyEdB64 = stored.secretKeyEdB64;
    // Rows written before the secret was sealed are sealed the first time they are read.
    if (is_clear_secret(stored.secretKeyEdB64)) await save_identity_row(row);
  }
  return row;
}

export async function forget_identity_secret(): Promise<void> {
  const db = await open_global_db();
  const raw = await db.get('meta', IDENTITY_KEY);
  if (!is_object(raw)) return;
  const { secretKeyEdSealed: _sealed, ...rest } = raw as unknown as StoredIdentity;
  await db.put('meta', { ...rest, secretKeyEdB64: '' }, IDENTITY_KEY);
}

/** Empties the active user's sealed preview caches (sign-out); nothing without an active user. */
export async function clear_preview_caches(): Promise<void> {
  if (activeUserId === null) return;
  const db = await open_user_db();
  const tx = db.transaction(['link_preview_cache', 'image_atr_cache'], 'readwrite');
  await Promise.all([tx.objectStore('link_preview_cache').clear(), tx.objectStore('image_atr_cache').clear(), tx.done]);
}

// ---------------------------------------------------------------------------------------------
// One-time copy of the older single-database layout

let legacyCopy: Promise<void> | null = null;

function run_legacy_copy_once(): Promise<void> {
  if (!legacyCopy) legacyCopy = copy_legacy_database().catch((error) => console.warn('legacy database copy failed', error));
  return legacyCopy;
}

async function legacy_database_may_exist(): Promise<boolean> {
  const factory = indexedDB as IDBFactory & { databases?: () => Promise<IDBDatabaseInfo[]> };
  if (typeof factory.databases !== 'function') return true;
  try {
    const list = await factory.databases();
    return list.some((info) => info.name === LEGACY_DB_NAME);
  } catch {
    return true;
  }
}

async function open_legacy_database(): Promise<IDBPDatabase<any> | null> {
  try {
    return await openDB(LEGACY_DB_NAME, LEGACY_DB_VERSION, {
      upgrade(db) {
        if (!db.objectStoreNames.contains('meta')) db.createObjectStore('meta');
        if (!db.objectStoreNames.contains('contacts')) {
          db.createObjectStore('contacts', { keyPath: 'user_id' }).createIndex('by-username', 'username');
        }
        if (!db.objectStoreNames.contains('messages')) {
          db.createObjectStore('messages', { keyPath: 'id' }).createIndex('by-peer', 'peerId');
        }
      },
    });
  } catch {
    return null;
  }
}

/**
 * Copies the legacy identity, contacts, messages and cursor. Everything is read before anything
 * is written, and the user's rows go in one transaction; when that fails, an identity stored by
 * this copy is taken back, so the new databases stay as they were and the next page load can
 * try again from the untouched legacy database.
 */
async function copy_legacy_rows(legacy: IDBPDatabase<any>): Promise<void> {
  const identity: unknown = await legacy.get('meta', IDENTITY_KEY);
  if (!is_object(identity) || typeof identity.email !== 'string' || typeof identity.userId !== 'string') return;
  const cursor: unknown = await legacy.get('meta', META_SYNC_LAST_SEQ);
  const stores = (['contacts', 'messages'] as const).filter((store) => legacy.objectStoreNames.contains(store));
  const rows = await Promise.all(stores.map((store) => legacy.getAll(store)));

  setActiveUserId(identity.userId);
  const globalDb = await open_global_db();
  const storesIdentity = (await globalDb.get('meta', IDENTITY_KEY)) === undefined;
  if (storesIdentity) await save_identity_row(identity as unknown as IdentityRow);
  const userDb = await open_user_db_for(identity.userId).catch(async (error: unknown) => {
    if (storesIdentity) await globalDb.delete('meta', IDENTITY_KEY).catch(() => undefined);
    throw error;
  });
  const tx = userDb.transaction([...new Set([...stores, 'messages', 'meta', UNREAD_COUNTS_STORE] as const)], 'readwrite');
  const writes: Promise<unknown>[] = [];
  try {
    stores.forEach((store, index) => rows[index].forEach((row) => writes.push(tx.objectStore(store).put(row))));
    if (is_object(cursor) && typeof cursor.value === 'number') writes.push(tx.objectStore('meta').put({ value: cursor.value }, META_SYNC_LAST_SEQ));
    // The copied rows went in around the message store's writes: count them all once.
    writes.push(recount_unread(bare_store(tx.objectStore('messages')), bare_store(tx.objectStore(UNREAD_COUNTS_STORE))));
    await Promise.all([...writes, tx.done]);
  } catch (error) {
    // A row the store refuses (it may throw before the transaction ends) must not commit the rest.
    try {
      tx.abort();
    } catch {
      // already ended by the failure itself
    }
    await Promise.allSettled([...writes, tx.done]);
    if (storesIdentity) await globalDb.delete('meta', IDENTITY_KEY).catch(() => undefined);
    throw error;
  }
}

async function copy_legacy_database(): Promise<void> {
  if (!(await legacy_database_may_exist())) return;
  const legacy = await open_legacy_database();
  if (!legacy) return;
  try {
    if (legacy.objectStoreNames.contains('meta')) await copy_legacy_rows(legacy);
  } finally {
    // Whatever happened, the legacy connection closes and the boot picks the real active user.
    legacy.close();
    setActiveUserId(null);
  }
  await delete_database(LEGACY_DB_NAME);
}
