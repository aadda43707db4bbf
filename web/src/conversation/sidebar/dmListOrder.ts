// The order of the chats section: pinned contacts first (earliest pin on top), then the rest by
// their latest activity, newest first.
import type { SidebarContact, SidebarPreview } from './sidebarTypes';

/** The contact's own creation time, 0 when missing or unreadable. */
function created_ms(contact: SidebarContact): number {
  if (typeof contact.created_at !== 'string' && typeof contact.created_at !== 'number') return 0;
  const at = typeof contact.created_at === 'number' ? contact.created_at : Date.parse(contact.created_at);
  return Number.isFinite(at) ? at : 0;
}

export function activity_ms(contact: SidebarContact, preview: SidebarPreview | undefined): number {
  const previewAt = preview && Number.isFinite(preview.created_at) ? preview.created_at : 0;
  return Math.max(previewAt, created_ms(contact));
}

const byName = (a: SidebarContact, b: SidebarContact) => (a.username < b.username ? -1 : a.username > b.username ? 1 : 0);

export function dm_list_order(
  contacts: readonly SidebarContact[],
  previews: ReadonlyMap<string, SidebarPreview>,
  getPinnedAt: (userId: string) => number | null,
): SidebarContact[] {
  const pinned: Array<{ contact: SidebarContact; at: number }> = [];
  const rest: Array<{ contact: SidebarContact; at: number }> = [];
  for (const contact of contacts) {
    const pinnedAt = getPinnedAt(contact.user_id);
    if (pinnedAt !== null) pinned.push({ contact, at: pinnedAt });
    else rest.push({ contact, at: activity_ms(contact, previews.get(contact.user_id)) });
  }
  pinned.sort((a, b) => a.at - b.at);
  rest.sort((a, b) => b.at - a.at || byName(a.contact, b.contact));
  return [...pinned, ...rest].map((entry) => entry.contact);
}

/** Trimmed, lower case, only a-z, 0-9 and "_"; null unless 1 to 16 characters remain. */
export function normalize_contact_name(text: string): string | null {
  const name = text.trim().toLowerCase().replace(/[^a-z0-9_]/g, '');
  return name.length >= 1 && name.length <= 16 ? name : null;
}
