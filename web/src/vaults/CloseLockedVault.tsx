// A vault on screen stays there only while this tab may show it: when it is locked (by the
// button, by auto-lock or in another tab) the selection is cleared.
import { useEffect } from 'react';
import { select_selected_conversation, useChatDispatch, useChatSelector, useVault } from '../messaging';
import { is_vault_closed, selected_vault_id } from './vaultRows';

export function CloseLockedVault() {
  const { vaults, isVaultSessionUnlocked, vaultLockingDisabled } = useVault();
  const dispatch = useChatDispatch();
  const vaultId = selected_vault_id(useChatSelector(select_selected_conversation));
  const shown = vaultId === null ? undefined : vaults.find((vault) => vault.id === vaultId);
  const mustClose = shown !== undefined && is_vault_closed(shown, isVaultSessionUnlocked(shown.id), vaultLockingDisabled);
  useEffect(() => {
    if (mustClose) dispatch({ type: 'set-selected-conversation', conversation: null });
  }, [mustClose, dispatch]);
  return null;
}
