// The dialogs the header's menus open over the conversation: a topic's icon and privacy, a vault's
// icon. What they save is taken into the header at once; the lists hear of it from the service.
import { IconPicker, TopicPrivacyDialog, type IconChoice } from '../../workspaces';
import { useChatDispatch, useVault } from '../core';
import type { TopicActions, TopicRef, TopicViewInfo } from '../sources';

export type HeaderDialog = 'topic-icon' | 'topic-privacy' | 'vault-icon';

type Props = {
  shown: HeaderDialog | null;
  onClose: () => void;
  topic: TopicRef | null;
  info: TopicViewInfo | null;
  actions: TopicActions | undefined;
  onInfoChange: (patch: Partial<TopicViewInfo>) => void;
  vaultId: string | null;
};

// Only this dialog needs the vault state, so the view asks for it only while the dialog is open.
function VaultIconDialog({ vaultId, onClose }: { vaultId: string; onClose: () => void }) {
  const dispatch = useChatDispatch();
  const { vaults, setVaultIcon } = useVault();
  const choose = async ({ iconKey }: IconChoice) => {
    await setVaultIcon(vaultId, iconKey);
    onClose();
    dispatch({ type: 'set-error', error: null });
  };
  const current = vaults.find((vault) => vault.id === vaultId)?.icon_key ?? null;
  return <IconPicker kind="vault" iconKey={current} onClose={onClose} onChoose={choose} />;
}

export function HeaderDialogs({ shown, onClose, topic, info, actions, onInfoChange, vaultId }: Props) {
  if (shown === 'vault-icon' && vaultId) return <VaultIconDialog vaultId={vaultId} onClose={onClose} />;
  if (!topic || !info) return null;
  if (shown === 'topic-icon' && actions) {
    const choose = async ({ iconKey, colorVariant }: IconChoice) => {
      await actions.setIcon(topic, iconKey, colorVariant, info.isPrivate);
      onClose();
      onInfoChange({ iconKey, colorVariant });
    };
    return <IconPicker kind="topic" iconKey={info.iconKey ?? null} colorVariant={info.colorVariant} onClose={onClose} onChoose={choose} />;
  }
  if (shown === 'topic-privacy') {
    return (
      <TopicPrivacyDialog
        workspaceId={topic.workspaceId}
        topicId={topic.topicId}
        onClose={onClose}
        onSaved={(visibility) => {
          onClose();
          onInfoChange({ isPrivate: visibility === 'private' });
        }}
      />
    );
  }
  return null;
}
