// The conversation's sources in the app: the session and the vaults from the core, everything
// else from the ports the contacts and the workspaces provide, and the attachment transfer the
// cards load pictures and files with. Stands around the signed-in layout and loads with it.
import { useCallback, useMemo, type ReactNode } from 'react';
import { AttachmentTransferProvider } from './cards/attachmentTransfer';
import { attachment_transfer, useAuth, useFeaturePorts, useRealtime, useVault, type Vault } from './core';
import { ConversationSourcesProvider, type ConversationSources, type SessionSource, type VaultsSource } from './sources';

function useSessionSource(): SessionSource {
  const identity = useAuth().identityRow;
  const { socketLoggedIn, sendRealtimeCommand } = useRealtime();
  return useMemo(
    () => ({
      userId: identity?.userId ?? '',
      username: identity?.username ?? '',
      isOnline: socketLoggedIn,
      sendPresence: (status) => void sendRealtimeCommand('presence.update', { status }),
    }),
    [identity?.userId, identity?.username, socketLoggedIn, sendRealtimeCommand],
  );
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

/** A new source with every new list (a rename, an icon), so the open vault's header follows it. */
function useVaultsSource(): VaultsSource {
  const { vaults, renameVault, setVaultIcon, deleteVault, touchActivity } = useVault();
  return useMemo(
    () => vaults_source(vaults, { rename: renameVault, setIcon: setVaultIcon, remove: deleteVault, touchActivity }),
    [vaults, renameVault, setVaultIcon, deleteVault, touchActivity],
  );
}

export function ConversationSourcesFromPorts({ children }: { children: ReactNode }) {
  const ports = useFeaturePorts();
  const session = useSessionSource();
  const contacts = ports.useContactsSource();
  const pins = ports.usePersonalPins();
  const vaults = useVaultsSource();
  const userId = session.userId || null;
  const { loadTopicView: loadTopic, topicActionsFor } = ports;
  // Kept while the user stays, so an open topic is not loaded again with every presence change.
  const loadTopicView = useCallback((workspaceId: string, topicId: string, signal: AbortSignal) => loadTopic(workspaceId, topicId, signal, userId), [loadTopic, userId]);
  const topicActions = useMemo(() => topicActionsFor(userId), [topicActionsFor, userId]);
  const sources = useMemo<ConversationSources>(
    () => ({
      session,
      contacts,
      pins,
      vaults,
      loadTopicView,
      topicActions,
      searchWorkspaceMessages: ports.searchWorkspaceMessages,
      MembersDialog: ports.MembersDialog,
      TopicPrivacyDialog: ports.TopicPrivacyDialog,
      loadWorkspaceMembers: ports.loadWorkspaceMembers,
      forwardTargets: ports.forwardTargets,
    }),
    [session, contacts, pins, vaults, loadTopicView, topicActions, ports],
  );
  return (
    <ConversationSourcesProvider sources={sources}>
      <AttachmentTransferProvider transfer={attachment_transfer}>{children}</AttachmentTransferProvider>
    </ConversationSourcesProvider>
  );
}
