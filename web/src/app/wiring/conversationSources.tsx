// What the chat screens read about the session, contacts and pins, joined from the features that
// own those facts, and the attachment transfer their cards load pictures and files with. The
// contact requests go out over the socket as the sidebar's layout sends them.
import { useCallback, useMemo, type ReactNode } from 'react';
import { remove_contact, service_contact_removal, useContacts, type Contact } from '../../contacts';
// The chat's own modules, not its index: the index pulls the chat screens, which load on demand.
import { AttachmentTransferProvider } from '../../conversation/cards/attachmentTransfer';
import type { SidebarContact } from '../../conversation/sidebar/sidebarTypes';
import { ConversationSourcesProvider, type ConversationSources, type VaultsSource } from '../../conversation/sources';
import { attachment_transfer, useOptionalVault, type Vault } from '../../messaging';
import { useRealtime } from '../../realtime';
import { useAuth } from '../../session/auth';
import { list_members, MembersDialog, search_workspace_messages, useOptionalPins } from '../../workspaces';
import { topic_actions } from './topicActions';
import { load_topic_view } from './topicView';

function as_sidebar_contact(row: Contact): SidebarContact {
  const createdAt = row.created_at;
  return {
    user_id: row.user_id,
    username: row.username,
    created_at: typeof createdAt === 'string' || typeof createdAt === 'number' ? createdAt : null,
    // The service sends it as `last_seen`.
    last_seen_at: typeof row.last_seen === 'string' ? row.last_seen : null,
  };
}

function vaults_source(vaults: readonly Vault[], changes: Omit<VaultsSource, 'vaultOf'>): VaultsSource {
  return {
    vaultOf: (vaultId) => {
      const vault = vaults.find((row) => row.id === vaultId);
      return vault ? { name: vault.name, iconKey: vault.icon_key } : null;
    },
    ...changes,
  };
}

export function AppConversationSources({ children }: { children: ReactNode }) {
  const { identityRow } = useAuth();
  const realtime = useRealtime();
  const { contactsState, notifyContactsChanged, refreshContacts } = useContacts();
  const removeContact = useCallback(
    (contactId: string) => remove_contact(contactId, service_contact_removal(notifyContactsChanged, refreshContacts)),
    [notifyContactsChanged, refreshContacts],
  );
  const userId = identityRow?.userId ?? null;
  const contacts = useMemo(() => contactsState.contacts.map(as_sidebar_contact), [contactsState.contacts]);
  const unreadCounts = useMemo(() => Object.fromEntries(contactsState.unreadCounts), [contactsState.unreadCounts]);
  const send = realtime.sendRealtimeCommand;
  const pins = useOptionalPins();
  // Kept while the user stays, so an open topic is not loaded again with every presence change.
  const loadTopicView = useCallback(
    (workspaceId: string, topicId: string, signal: AbortSignal) => load_topic_view(workspaceId, topicId, signal, userId),
    [userId],
  );
  const topicActions = useMemo(() => topic_actions(userId), [userId]);
  const vaultState = useOptionalVault();
  const [vaultList, renameVault, setVaultIcon, deleteVault] = [vaultState?.vaults, vaultState?.renameVault, vaultState?.setVaultIcon, vaultState?.deleteVault];
  // A new source with every new list (a rename, an icon), so the open vault's header follows it;
  // the vault state's other changes (the PIN, its errors) leave the chat screens alone.
  const vaults = useMemo<VaultsSource | undefined>(
    () => (vaultList && renameVault && setVaultIcon && deleteVault ? vaults_source(vaultList, { rename: renameVault, setIcon: setVaultIcon, remove: deleteVault }) : undefined),
    [vaultList, renameVault, setVaultIcon, deleteVault],
  );
  const sources = useMemo<ConversationSources>(
    () => ({
      session: {
        userId: userId ?? '',
        username: identityRow?.username ?? '',
        isOnline: realtime.socketLoggedIn,
        sendPresence: (status) => void send('presence.update', { status }),
      },
      contacts: {
        contacts,
        incomingRequests: contactsState.incoming,
        presence: contactsState.presenceByUserId,
        unreadCounts,
        sendContactRequest: (username) => void send('contacts.request', { username }),
        acceptContactRequest: (fromId) => void send('contacts.accept', { from_id: fromId }),
        removeContact,
      },
      pins,
      vaults,
      loadTopicView,
      topicActions,
      searchWorkspaceMessages: search_workspace_messages,
      MembersDialog,
      loadWorkspaceMembers: async (workspaceId, signal) =>
        (await list_members(workspaceId, signal)).members.map((m) => ({ userId: m.user_id, username: m.username })),
    }),
    [
      userId,
      identityRow?.username,
      realtime.socketLoggedIn,
      send,
      contacts,
      contactsState.incoming,
      contactsState.presenceByUserId,
      removeContact,
      unreadCounts,
      pins,
      vaults,
      loadTopicView,
      topicActions,
    ],
  );
  return (
    <ConversationSourcesProvider sources={sources}>
      <AttachmentTransferProvider transfer={attachment_transfer}>{children}</AttachmentTransferProvider>
    </ConversationSourcesProvider>
  );
}
