// The stored contacts of the active user.
import { open_user_db } from './db';
import type { StoredContact } from './types';

export async function put_contact(contact: StoredContact): Promise<void> {
  const db = await open_user_db();
  await db.put('contacts', contact);
}

/** Replaces the whole list in one transaction: contacts missing from it are deleted. */
export async function replace_all_contacts(contacts: StoredContact[]): Promise<void> {
  const db = await open_user_db();
  const keep = new Set(contacts.map((c) => c.user_id));
  const tx = db.transaction('contacts', 'readwrite');
  const storedIds = await tx.store.getAllKeys();
  await Promise.all([
    ...storedIds.filter((id) => !keep.has(id)).map((id) => tx.store.delete(id)),
    ...contacts.map((c) => tx.store.put(c)),
    tx.done,
  ]);
}

export async function list_contacts(): Promise<StoredContact[]> {
  const db = await open_user_db();
  return db.getAll('contacts');
}

export async function get_contact(userId: string): Promise<StoredContact | undefined> {
  const db = await open_user_db();
  return db.get('contacts', userId);
}

export async function delete_contact(userId: string): Promise<void> {
  const db = await open_user_db();
  await db.delete('contacts', userId);
}
