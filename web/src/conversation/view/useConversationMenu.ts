// The items of "Меню чата" for a direct chat or a vault. A topic's menu is useTopicMenu's.
import { useChatDispatch, NEWS_CHANNEL_USER_ID, type ConversationKey, type ConversationRef } from '../core';
import { type DropdownMenuItem } from '../../ui';
import type { ConversationSources } from '../sources';
import type { HeaderPeerView } from './useHeaderPeer';
import { confirm_remove_contact } from './removeContact';
import { vault_menu_entries } from './vaultMenu';

type Inputs = {
  selection: Extract<ConversationRef, { kind: 'dm' | 'vault' | 'workspace-topic' }>;
  header: HeaderPeerView;
  sources: ConversationSources;
  /** After the open chat's contact or vault was removed. */
  onRemoved: () => void;
  /** "Поиск в чате": closes the pinned list and opens the local search. */
  onSearch: () => void;
  /** "Задать иконку" of a vault. */
  onVaultIcon: () => void;
  notifyMessagesChanged: (key: ConversationKey) => void;
  confirm?: (text: string) => boolean;
  prompt?: (text: string, initial: string) => string | null;
};

export function useConversationMenu({
  selection,
  header,
  sources,
  onRemoved,
  onSearch,
  onVaultIcon,
  notifyMessagesChanged,
  confirm = (text) => window.confirm(text),
  prompt = (text, initial) => window.prompt(text, initial),
}: Inputs): DropdownMenuItem[] {
  const dispatch = useChatDispatch();
  if (selection.kind === 'workspace-topic') return [];
  const items: DropdownMenuItem[] = [{ id: 'search-dm-local', label: 'Поиск в чате', onSelect: onSearch }];
  const { pins } = sources;
  if (selection.kind === 'vault') {
    const { vaultId } = selection;
    const name = sources.vaults?.vaultOf(vaultId)?.name ?? '';
    const setError = (error: string | null) => dispatch({ type: 'set-error', error });
    return [...items, ...vault_menu_entries({ vaultId, name, pins, vaults: sources.vaults, onVaultIcon, onDeleted: onRemoved, setError, confirm, prompt })];
  }
  const peerId = selection.peerId;
  if (pins) {
    const isPinned = pins.isPinned('contact', peerId);
    items.push({
      id: 'pin-contact',
      label: isPinned ? 'Открепить контакт' : 'Закрепить контакт',
      onSelect: () => void pins.togglePin('contact', peerId),
    });
  }
  const remove = sources.contacts.removeContact;
  if (remove && peerId !== NEWS_CHANNEL_USER_ID) {
    items.push({
      id: 'remove-contact',
      label: 'Удалить из контактов',
      danger: true,
      onSelect: () =>
        confirm_remove_contact(peerId, header.username, {
          removeContact: remove,
          notifyMessagesChanged,
          confirm,
          setError: (error) => dispatch({ type: 'set-error', error }),
          onRemoved,
        }),
    });
  }
  return items;
}
