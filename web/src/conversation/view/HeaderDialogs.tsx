// The dialogs the header's menus open over the conversation: a topic's icon and privacy, a vault's
// icon. What they save is taken into the header at once; the lists hear of it from the service.
import { Suspense } from 'react';
import { IconPicker, type IconChoice } from '../../ui';
import { icon_emoji_label, PICKER_ICON_KEYS, useChatDispatch } from '../core';
import type { ConversationSources, TopicActions, TopicRef, TopicViewInfo, VaultsSource } from '../sources';

export type HeaderDialog = 'topic-icon' | 'topic-privacy' | 'vault-icon';

const PICKER_ICONS = PICKER_ICON_KEYS.map((key) => ({ key, label: icon_emoji_label(key) }));

type Props = {
  shown: HeaderDialog | null;
  onClose: () => void;
  topic: TopicRef | null;
  info: TopicViewInfo | null;
  actions: TopicActions;
  onInfoChange: (patch: Partial<TopicViewInfo>) => void;
  vaultId: string | null;
  vaults: VaultsSource;
  TopicPrivacyDialog: ConversationSources['TopicPrivacyDialog'];
};

function VaultIconDialog({ vaultId, vaults, onClose }: { vaultId: string; vaults: VaultsSource; onClose: () => void }) {
  const dispatch = useChatDispatch();
  const choose = async ({ iconKey }: IconChoice) => {
    await vaults.setIcon(vaultId, iconKey);
    onClose();
    dispatch({ type: 'set-error', error: null });
  };
  return <IconPicker kind="vault" icons={PICKER_ICONS} iconKey={vaults.vaultOf(vaultId)?.iconKey ?? null} onClose={onClose} onChoose={choose} />;
}

export function HeaderDialogs({ shown, onClose, topic, info, actions, onInfoChange, vaultId, vaults, TopicPrivacyDialog }: Props) {
  if (shown === 'vault-icon' && vaultId) return <VaultIconDialog vaultId={vaultId} vaults={vaults} onClose={onClose} />;
  if (!topic || !info) return null;
  if (shown === 'topic-icon') {
    const choose = async ({ iconKey, colorVariant }: IconChoice) => {
      await actions.setIcon(topic, iconKey, colorVariant, info.isPrivate);
      onClose();
      onInfoChange({ iconKey, colorVariant });
    };
    return <IconPicker kind="topic" icons={PICKER_ICONS} iconKey={info.iconKey ?? null} colorVariant={info.colorVariant} onClose={onClose} onChoose={choose} />;
  }
  if (shown === 'topic-privacy') {
    // Its module loads the first time it opens.
    return (
      <Suspense fallback={null}>
        <TopicPrivacyDialog
          workspaceId={topic.workspaceId}
          topicId={topic.topicId}
          onClose={onClose}
          onSaved={(visibility) => {
            onClose();
            onInfoChange({ isPrivate: visibility === 'private' });
          }}
        />
      </Suspense>
    );
  }
  return null;
}
