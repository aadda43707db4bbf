// Ending a contact: the service drops the relation on both sides, then the stored row goes and
// every tab reads its contacts again.
import { delete_contact } from '../messaging';
import { api_fetch, bearer_headers } from '../session';
import { api_url } from '../shell';

async function delete_on_service(userId: string): Promise<void> {
  const res = await api_fetch(api_url(`/api/contacts/${encodeURIComponent(userId)}`), { method: 'DELETE', headers: bearer_headers() });
  if (res.ok) return;
  const answer: unknown = await res.json().catch(() => null);
  const code = answer && typeof answer === 'object' ? (answer as { error?: unknown }).error : undefined;
  throw new Error(typeof code === 'string' && code ? code : `remove contact (${res.status})`);
}

export type ContactRemovalEnv = {
  deleteOnService(userId: string): Promise<void>;
  deleteStored(userId: string): Promise<void>;
  notifyContactsChanged(): void;
  refreshContacts(): Promise<void>;
};

export const service_contact_removal = (notifyContactsChanged: () => void, refreshContacts: () => Promise<void>): ContactRemovalEnv => ({
  deleteOnService: delete_on_service,
  deleteStored: delete_contact,
  notifyContactsChanged,
  refreshContacts,
});

/** Nothing is touched locally when the service refuses. */
export async function remove_contact(userId: string, env: ContactRemovalEnv): Promise<void> {
  await env.deleteOnService(userId);
  await env.deleteStored(userId);
  env.notifyContactsChanged();
  await env.refreshContacts();
}
