// The sidebar's personal section: the user's vaults, their locks, and the PIN entry that opens a
// locked one in this tab.
import { memo, useCallback, useState, type KeyboardEvent } from 'react';
import {
  select_selected_conversation,
  useChatDispatch,
  useChatSelector,
  useVault,
  type Vault,
  type VaultType,
} from '../messaging';
import { DropdownMenu, MaskIcon, SidebarNameForm, SidebarSectionHead, type ShellSlotProps } from '../shell';
import { is_vault_closed, lock_button, selected_vault_id, vault_conversation, vault_icon } from './vaultRows';
import { VaultPinField } from './VaultPinField';
import './VaultsSection.css';

type PinEntry = { vaultId: string; mode: 'unlock' | 'set-and-lock' };

const CREATE_PLACEHOLDERS: Record<VaultType, string> = {
  notes: 'название заметок…',
  board: 'название доски…',
  documentation: 'название библиотеки…',
};

type RowProps = {
  vault: Vault;
  isLockingDisabled: boolean;
  pinError: string;
  isUnlocked: boolean;
  isSelected: boolean;
  pinEntry: PinEntry['mode'] | null;
  onSelect: (vault: Vault) => void;
  onLockButton: (vault: Vault) => void;
  onPin: (vault: Vault, mode: PinEntry['mode'], pin: string) => Promise<unknown>;
  onCancelPin: () => void;
};

const VaultRow = memo(function VaultRow({ vault, isLockingDisabled, pinError, isUnlocked, isSelected, pinEntry, onSelect, onLockButton, onPin, onCancelPin }: RowProps) {
  const closed = is_vault_closed(vault, isUnlocked, isLockingDisabled);
  const button = lock_button(vault, isUnlocked);
  const handleKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) onSelect(vault);
  };
  const label = pinEntry === 'set-and-lock' ? 'Задайте пин-код для блокировки' : 'Введите пин-код';
  return (
    <div className={isSelected ? 'vault-row vault-row--selected' : 'vault-row'} data-vault-id={vault.id}>
      <div className="vault-row__main" role="button" tabIndex={0} onClick={() => onSelect(vault)} onKeyDown={handleKey}>
        <MaskIcon name={vault_icon(vault)} size={25} className="vault-row__icon" />
        <span className={closed ? 'vault-row__name vault-title-obscured' : 'vault-row__name'}>{vault.name}</span>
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
      </div>
      {pinEntry ? (
        <VaultPinField
          id={`vault-pin-${vault.id}`}
          label={label}
          error={pinError}
          onSubmit={(pin) => onPin(vault, pinEntry, pin)}
          onCancel={onCancelPin}
        />
      ) : null}
    </div>
  );
});

export function VaultsSection({ isSignedIn, navigate }: ShellSlotProps) {
  const vault = useVault();
  const dispatch = useChatDispatch();
  const selectedId = selected_vault_id(useChatSelector(select_selected_conversation));
  const [pinEntry, setPinEntry] = useState<PinEntry | null>(null);
  const [createKind, setCreateKind] = useState<VaultType | null>(null);
  const [createError, setCreateError] = useState('');
  const { touchActivity, clearPinError, isVaultSessionUnlocked, hasPin, setPin, unlockVault, lockVault, createVault } = vault;

  // Opening a vault leaves settings, the topics screen and the sidebar's workspace, as opening a chat does.
  const open = useCallback(
    (target: Vault) => {
      dispatch({ type: 'set-selected-conversation', conversation: vault_conversation(target) });
      navigate({ type: 'choose-direct-chat' });
    },
    [dispatch, navigate],
  );
  const deselect_if_open = useCallback(
    (target: Vault) => {
      if (selectedId === target.id) dispatch({ type: 'set-selected-conversation', conversation: null });
    },
    [dispatch, selectedId],
  );

  const askPin = useCallback(
    (vaultId: string, mode: PinEntry['mode']) => {
      clearPinError();
      setPinEntry({ vaultId, mode });
    },
    [clearPinError],
  );

  const closePin = useCallback(() => {
    setPinEntry(null);
    clearPinError();
  }, [clearPinError]);

  const handleSelect = useCallback(
    (target: Vault) => {
      touchActivity();
      if (is_vault_closed(target, isVaultSessionUnlocked(target.id), vault.vaultLockingDisabled)) {
        askPin(target.id, 'unlock');
        return;
      }
      setPinEntry(null);
      open(target);
    },
    [touchActivity, isVaultSessionUnlocked, vault.vaultLockingDisabled, askPin, open],
  );

  const handleLockButton = useCallback(
    (target: Vault) => {
      if (target.locked && !isVaultSessionUnlocked(target.id)) {
        askPin(target.id, 'unlock');
        return;
      }
      if (!target.locked && !hasPin) {
        askPin(target.id, 'set-and-lock');
        return;
      }
      deselect_if_open(target);
      void lockVault(target.id).catch(() => undefined);
    },
    [isVaultSessionUnlocked, hasPin, askPin, deselect_if_open, lockVault],
  );

  const handlePin = useCallback(
    async (target: Vault, mode: PinEntry['mode'], pin: string) => {
      if (mode === 'set-and-lock') {
        await setPin(pin);
        deselect_if_open(target);
        await lockVault(target.id);
        setPinEntry(null);
        return;
      }
      if (await unlockVault(target.id, pin)) {
        setPinEntry(null);
        open(target);
      }
    },
    [setPin, lockVault, unlockVault, deselect_if_open, open],
  );

  const startCreate = useCallback(
    (kind: VaultType) => {
      touchActivity();
      setCreateError('');
      setCreateKind(kind);
    },
    [touchActivity],
  );

  const handleCreate = useCallback(
    async (name: string) => {
      try {
        await createVault(name, { vault_type: createKind ?? 'notes' });
        setCreateKind(null);
        return true;
      } catch (error) {
        // The typed name stays in the field for another try.
        setCreateError(error instanceof Error ? error.message : String(error));
        return false;
      }
    },
    [createVault, createKind],
  );

  if (!isSignedIn) return null;
  const listError = vault.vaultListError || createError;
  return (
    <section className="sidebar-section vaults-section" id="sidebar-section-vaults">
      <SidebarSectionHead
        title="// ЛИЧНОЕ"
        icon={<MaskIcon name="shield-check" size={14} className="vaults-section__shield" />}
        menu={
          <DropdownMenu
            title="Меню раздела Личное"
            className="vaults-section__menu"
            items={[
              { id: 'notes', label: 'Новые заметки', onSelect: () => startCreate('notes') },
              { id: 'board', label: 'Новая доска', onSelect: () => startCreate('board') },
              { id: 'documentation', label: 'Новая библиотека', onSelect: () => startCreate('documentation') },
            ]}
          />
        }
      />
      {createKind ? <SidebarNameForm placeholder={CREATE_PLACEHOLDERS[createKind]} maxLength={128} onSubmit={handleCreate} onClose={() => setCreateKind(null)} /> : null}
      {listError ? <div className="vaults-section__error">{listError}</div> : null}
      <div className="vaults-section__list">
        {vault.vaults.map((item) => (
          <VaultRow
            key={item.id}
            vault={item}
            isLockingDisabled={vault.vaultLockingDisabled}
            pinError={vault.pinError}
            isUnlocked={isVaultSessionUnlocked(item.id)}
            isSelected={selectedId === item.id}
            pinEntry={pinEntry?.vaultId === item.id ? pinEntry.mode : null}
            onSelect={handleSelect}
            onLockButton={handleLockButton}
            onPin={handlePin}
            onCancelPin={closePin}
          />
        ))}
      </div>
    </section>
  );
}
