// What a vault row shows, decided from the vault and the lock state alone.
import type { ConversationRef, Vault } from '../messaging';

export type LockButton = { label: string; icon: 'lock-keyhole' | 'lock-keyhole-open' };

export function vault_icon(vault: Vault): string {
  if (vault.vault_type === 'board') return 'square-kanban';
  if (vault.vault_type === 'documentation') return vault.icon_key ?? 'files';
  return vault.icon_key ?? 'vault';
}

/** Locked on the service and not opened with the PIN in this tab. */
export function is_vault_closed(vault: Vault, isUnlocked: boolean, lockingDisabled: boolean): boolean {
  return !lockingDisabled && vault.locked && !isUnlocked;
}

export function lock_button(vault: Vault, isUnlocked: boolean): LockButton {
  if (vault.locked && !isUnlocked) return { label: 'Разблокировать', icon: 'lock-keyhole' };
  if (vault.locked) return { label: 'Заблокировать', icon: 'lock-keyhole-open' };
  return { label: 'Заблокировать хранилище', icon: 'lock-keyhole-open' };
}

/** The conversation a vault opens as. */
export function vault_conversation(vault: Vault): ConversationRef {
  if (vault.vault_type === 'board' && vault.board_id) return { kind: 'vault-board', vaultId: vault.id, boardId: vault.board_id };
  if (vault.vault_type === 'documentation') return { kind: 'vault-doc', vaultId: vault.id };
  return { kind: 'vault', vaultId: vault.id };
}

export function selected_vault_id(selection: ConversationRef | null): string | null {
  if (!selection) return null;
  return selection.kind === 'vault' || selection.kind === 'vault-board' || selection.kind === 'vault-doc' ? selection.vaultId : null;
}
