// The header's menu of the open conversation (a topic's, or a direct chat's or vault's) and the
// dialogs its items open over the conversation.
import { useState } from 'react';
import type { ConversationKey, ConversationRef } from '../core';
import type { DropdownMenuItem } from '../../ui';
import type { ConversationSources } from '../sources';
import type { HeaderDialog } from './HeaderDialogs';
import { useConversationMenu } from './useConversationMenu';
import type { HeaderPeerView } from './useHeaderPeer';
import { useTopicMenu } from './useTopicMenu';
import type { TopicView } from './useTopicView';

type Inputs = {
  selection: Extract<ConversationRef, { kind: 'dm' | 'vault' | 'workspace-topic' }>;
  header: HeaderPeerView;
  sources: ConversationSources;
  topicView: TopicView;
  isNarrow: boolean;
  hasPinnedBar: boolean;
  onSearch: () => void;
  onPinnedList: () => void;
  /** The open chat's contact or vault was removed. */
  onRemoved: () => void;
  onTopicGone: (reason: 'deleted' | 'left') => void;
  notifyMessagesChanged: (key: ConversationKey) => void;
};

export type HeaderMenu = {
  items: DropdownMenuItem[];
  dialog: HeaderDialog | null;
  closeDialog: () => void;
  isMembersOpen: boolean;
  closeMembers: () => void;
};

export function useHeaderMenu({ selection, header, sources, topicView, isNarrow, hasPinnedBar, onSearch, onPinnedList, onRemoved, onTopicGone, notifyMessagesChanged }: Inputs): HeaderMenu {
  const [dialog, setDialog] = useState<HeaderDialog | null>(null);
  const [isMembersOpen, setMembersOpen] = useState(false);
  const topic = selection.kind === 'workspace-topic' ? selection : null;
  const chatItems = useConversationMenu({
    selection,
    header,
    sources,
    onRemoved,
    onSearch,
    onVaultIcon: () => setDialog('vault-icon'),
    notifyMessagesChanged,
  });
  const topicItems = useTopicMenu({
    topic,
    info: topicView.info,
    actions: sources.topicActions,
    isNarrow,
    hasPinnedBar,
    onInfoChange: topicView.patchInfo,
    onPinnedList,
    onSearch,
    onIconPicker: () => setDialog('topic-icon'),
    onPrivacyDialog: () => setDialog('topic-privacy'),
    onMembers: () => setMembersOpen(true),
    onTopicGone,
  });
  return {
    items: topic ? topicItems : chatItems,
    dialog,
    closeDialog: () => setDialog(null),
    isMembersOpen,
    closeMembers: () => setMembersOpen(false),
  };
}
