// One vault of the personal section: its icon, its name (obscured while locked), the lock button,
// the pin (a button on the wide layout, the long-press menu on the narrow one) and the PIN entry
// opened in the row.
import { memo, type KeyboardEvent } from 'react';
import type { Vault } from '../messaging';
import { MaskIcon, SidebarPinButton, useLongPress, type Point } from '../ui';
import { is_vault_closed, lock_button, vault_icon } from './vaultRows';
import { VaultPinField } from '../ui';

export type PinEntryMode = 'unlock' | 'set-and-lock';

type Props = {
  vault: Vault;
  isLockingDisabled: boolean;
  pinError: string;
  isUnlocked: boolean;
  isSelected: boolean;
  isNarrow: boolean;
  isPinned: boolean;
  pinEntry: PinEntryMode | null;
  onSelect: (vault: Vault) => void;
  onLockButton: (vault: Vault) => void;
  onPin: (vault: Vault, mode: PinEntryMode, pin: string) => Promise<unknown>;
  onCancelPin: () => void;
  onTogglePin: (vaultId: string) => void;
  onPinMenu: (vaultId: string, at: Point) => void;
};

export const VaultRow = memo(function VaultRow({
  vault,
  isLockingDisabled,
  pinError,
  isUnlocked,
  isSelected,
  isNarrow,
  isPinned,
  pinEntry,
  onSelect,
  onLockButton,
  onPin,
  onCancelPin,
  onTogglePin,
  onPinMenu,
}: Props) {
  const closed = is_vault_closed(vault, isUnlocked, isLockingDisabled);
  const button = lock_button(vault, isUnlocked);
  // The wide layout pins with the row's button; its context menu is only suppressed.
  const press = useLongPress(isNarrow ? (at) => onPinMenu(vault.id, at) : () => undefined);
  const handleKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) onSelect(vault);
  };
  const label = pinEntry === 'set-and-lock' ? 'Задайте пин-код для блокировки' : 'Введите пин-код';
  const pinLabel = isPinned ? 'Открепить хранилище' : 'Закрепить хранилище';
  return (
    <div className={isSelected ? 'vault-row vault-row--selected' : 'vault-row'} data-vault-id={vault.id}>
      <div className="vault-row__main" role="button" tabIndex={0} onClick={() => onSelect(vault)} onKeyDown={handleKey} {...press}>
        <MaskIcon name={vault_icon(vault)} size={25} className="vault-row__icon" />
        <span className={closed ? 'vault-row__name vault-title-obscured' : 'vault-row__name'}>{vault.name}</span>
        {isPinned ? <MaskIcon name="pin" size={12} className="vault-row__pin-mark" /> : null}
        {isLockingDisabled ? null : (
          <button
            type="button"
            className="vault-row__lock"
            title={button.label}
            aria-label={button.label}
            onClick={(event) => {
              event.stopPropagation();
              onLockButton(vault);
            }}
          >
            <MaskIcon name={button.icon} size={16} />
          </button>
        )}
        {!isNarrow ? (
          <SidebarPinButton isPinned={isPinned} label={pinLabel} onToggle={() => onTogglePin(vault.id)} />
        ) : null}
      </div>
      {pinEntry ? (
        <VaultPinField id={`vault-pin-${vault.id}`} label={label} error={pinError} onSubmit={(pin) => onPin(vault, pinEntry, pin)} onCancel={onCancelPin} />
      ) : null}
    </div>
  );
});
