// The vault's own entries of "Меню чата": its pin, icon, name and removal. Kept apart from the
// hook so the entries and what each one asks before acting are plain to test.
import type { DropdownMenuItem } from '../../ui';
import type { PinsSource } from '../sidebar/sidebarTypes';
import type { VaultsSource } from '../sources';

export type VaultMenuInputs = {
  vaultId: string;
  /** The name the header shows; the rename prompt starts from it. */
  name: string;
  pins: PinsSource | null;
  vaults: VaultsSource | undefined;
  onVaultIcon: () => void;
  /** After the vault is gone: the pane leaves it. */
  onDeleted: () => void;
  /** The chat's error line; null clears it. */
  setError: (error: string | null) => void;
  confirm: (text: string) => boolean;
  prompt: (text: string, initial: string) => string | null;
};

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function vault_menu_entries({ vaultId, name, pins, vaults, onVaultIcon, onDeleted, setError, confirm, prompt }: VaultMenuInputs): DropdownMenuItem[] {
  const items: DropdownMenuItem[] = [];
  if (pins) {
    const isPinned = pins.isPinned('vault', vaultId);
    items.push({
      id: 'pin-vault',
      label: isPinned ? 'Открепить хранилище' : 'Закрепить хранилище',
      onSelect: () => void pins.togglePin('vault', vaultId),
    });
  }
  if (!vaults) return items;
  items.push(
    { id: 'vault-icon', label: 'Задать иконку', onSelect: onVaultIcon },
    {
      id: 'rename-vault',
      label: 'Переименовать хранилище',
      onSelect: () => {
        const typed = prompt('Новое имя хранилища:', name)?.trim();
        if (!typed || typed === name) return;
        vaults.rename(vaultId, typed).then(
          () => setError(null),
          (error: unknown) => setError(message_of(error)),
        );
      },
    },
    {
      id: 'del-vault',
      label: 'Удалить хранилище',
      danger: true,
      onSelect: () => {
        if (!confirm(`Удалить хранилище «${name}»?`)) return;
        vaults.remove(vaultId).then(
          () => {
            setError(null);
            onDeleted();
          },
          (error: unknown) => setError(message_of(error)),
        );
      },
    },
  );
  return items;
}
