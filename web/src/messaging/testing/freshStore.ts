// A fresh browser profile and a fresh page for a store test: new IndexedDB, new module instances
// (so no connection or write queue is shared with the test before), and an active user.
import { IDBFactory } from 'fake-indexeddb';
import { vi } from 'vitest';

export async function fresh_store(userId: string) {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  const db = await import('../db');
  const store = await import('../messageStore');
  db.setActiveUserId(userId);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  return { db, store };
}
