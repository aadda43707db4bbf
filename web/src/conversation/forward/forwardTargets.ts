// Where a message can be forwarded, and what the dialog's filter keeps of it.
/** A conversation the copy can go to; each is also a `ConversationRef`. */
export type ForwardTarget =
  | { kind: 'dm'; peerId: string }
  | { kind: 'workspace-topic'; workspaceId: string; topicId: string }
  | { kind: 'vault'; vaultId: string };

export type Named = { id: string; name: string };

/** Lower-cased and trimmed; empty keeps everything. */
export function forward_filter(text: string): string {
  return text.trim().toLowerCase();
}

const has = (name: string, filter: string) => filter === '' || name.toLowerCase().includes(filter);

export function matching_contacts<T extends { username: string }>(contacts: readonly T[], filter: string): T[] {
  return contacts.filter((contact) => has(contact.username, filter));
}

export function matching_named<T extends Named>(items: readonly T[], filter: string): T[] {
  return items.filter((item) => has(item.name, filter));
}

/**
 * The workspaces the filter keeps and, for each, which of its topics show: all of them when
 * the workspace's own name matches (or the filter is empty), else the topics whose name does.
 */
export function workspace_matches(workspace: Named, topics: readonly Named[] | null, filter: string): { shown: boolean; topics: Named[] | null } {
  if (has(workspace.name, filter)) return { shown: true, topics: topics ? [...topics] : null };
  const hits = topics ? topics.filter((topic) => has(topic.name, filter)) : [];
  return { shown: hits.length > 0, topics: topics ? hits : null };
}
