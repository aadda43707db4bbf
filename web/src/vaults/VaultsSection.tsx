// The sidebar's personal section: the user's vaults (pinned first), their locks, and the PIN entry
// that opens a locked one in this tab. On the narrow layout the section collapses.
import { useCallback, useMemo, useState } from 'react';
import {
  select_selected_conversation,
  useChatDispatch,
  useChatSelector,
  useVault,
  type Vault,
  type VaultType,
} from '../messaging';
import { useFeaturePorts, type ShellSlotProps } from '../shell';
import { DropdownMenu, MaskIcon, PinMenu, SidebarNameForm, SidebarSectionHead, type Point } from '../ui';
import { is_vault_closed, selected_vault_id, vault_conversation } from './vaultRows';
import { VaultRow, type PinEntryMode } from './VaultRow';
import './VaultsSection.css';

type PinEntry = { vaultId: string; mode: PinEntryMode };

const CREATE_PLACEHOLDERS: Record<VaultType, string> = {
  notes: 'название заметок…',
  board: 'название доски…',
  documentation: 'название библиотеки…',
};

export function VaultsSection({ isSignedIn, isNarrow, view, navigate }: ShellSlotProps) {
  const vault = useVault();
  const pins = useFeaturePorts().usePersonalPins();
  const [pinMenu, setPinMenu] = useState<{ vaultId: string; at: Point } | null>(null);
  const isCollapsible = isNarrow;
  const isExpanded = !isCollapsible || view.sections.vaults;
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

  const toggleSection = useCallback(() => navigate({ type: 'toggle-section', section: 'vaults' }), [navigate]);
  const startCreate = useCallback(
    (kind: VaultType) => {
      touchActivity();
      if (!isExpanded) toggleSection();
      setCreateError('');
      setCreateKind(kind);
    },
    [touchActivity, isExpanded, toggleSection],
  );

  const ordered = useMemo(() => pins.pinnedFirst(vault.vaults, 'vault', (item) => item.id), [vault.vaults, pins]);
  const togglePin = useCallback((vaultId: string) => void pins.togglePin('vault', vaultId), [pins]);
  const openPinMenu = useCallback((vaultId: string, at: Point) => setPinMenu({ vaultId, at }), []);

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
        collapse={isCollapsible ? { isExpanded, onToggle: toggleSection } : undefined}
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
      {isExpanded ? (
        <>
          {createKind ? (
            <SidebarNameForm placeholder={CREATE_PLACEHOLDERS[createKind]} maxLength={128} onSubmit={handleCreate} onClose={() => setCreateKind(null)} />
          ) : null}
          {listError ? <div className="vaults-section__error">{listError}</div> : null}
          <div className="vaults-section__list">
            {ordered.map((item) => (
              <VaultRow
                key={item.id}
                vault={item}
                isLockingDisabled={vault.vaultLockingDisabled}
                pinError={vault.pinError}
                isUnlocked={isVaultSessionUnlocked(item.id)}
                isSelected={selectedId === item.id}
                isNarrow={isNarrow}
                isPinned={pins.isPinned('vault', item.id)}
                pinEntry={pinEntry?.vaultId === item.id ? pinEntry.mode : null}
                onSelect={handleSelect}
                onLockButton={handleLockButton}
                onPin={handlePin}
                onCancelPin={closePin}
                onTogglePin={togglePin}
                onPinMenu={openPinMenu}
              />
            ))}
          </div>
        </>
      ) : null}
      {pinMenu ? (
        <PinMenu at={pinMenu.at} isPinned={pins.isPinned('vault', pinMenu.vaultId)} onToggle={() => togglePin(pinMenu.vaultId)} onClose={() => setPinMenu(null)} />
      ) : null}
    </section>
  );
}
