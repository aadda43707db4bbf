import { describe, expect, it } from 'vitest';
import type { Vault } from '../messaging';
import { is_vault_closed, lock_button, vault_conversation, vault_icon } from './vaultRows';

const vault = (over: Partial<Vault>): Vault => ({ id: 'v', name: 'n', locked: false, icon_key: null, vault_type: 'notes', board_id: null, ...over });

describe('vault rows', () => {
  it.each([
    [{ locked: true }, false, false, true, 'Разблокировать'],
    [{ locked: true }, true, false, false, 'Заблокировать'],
    [{ locked: false }, false, false, false, 'Заблокировать хранилище'],
    [{ locked: true }, false, true, false, 'Разблокировать'],
  ])('%j unlocked here: %s, locking off: %s → closed %s, button %s', (over, isUnlocked, lockingOff, closed, label) => {
    expect(is_vault_closed(vault(over), isUnlocked, lockingOff)).toBe(closed);
    expect(lock_button(vault(over), isUnlocked).label).toBe(label);
  });

  it('picks the icon and the conversation by kind', () => {
    expect(vault_icon(vault({ vault_type: 'board', icon_key: 'gem' }))).toBe('square-kanban');
    expect(vault_icon(vault({ vault_type: 'documentation' }))).toBe('files');
    expect(vault_icon(vault({ icon_key: 'gem' }))).toBe('gem');
    expect(vault_icon(vault({}))).toBe('vault');
    expect(vault_conversation(vault({ vault_type: 'board', board_id: 'b' }))).toEqual({ kind: 'vault-board', vaultId: 'v', boardId: 'b' });
    expect(vault_conversation(vault({ vault_type: 'documentation' }))).toEqual({ kind: 'vault-doc', vaultId: 'v' });
    expect(vault_conversation(vault({}))).toEqual({ kind: 'vault', vaultId: 'v' });
  });
});
