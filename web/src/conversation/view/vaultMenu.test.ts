import { describe, expect, it, vi } from 'vitest';
import type { PinsSource } from '../sidebar/sidebarTypes';
import type { VaultsSource } from '../sources';
import { vault_menu_entries, type VaultMenuInputs } from './vaultMenu';

function setup(overrides: Partial<VaultMenuInputs> = {}, vaultCalls: Partial<VaultsSource> = {}) {
  const vaults: VaultsSource = {
    vaultOf: () => ({ name: 'Архив', iconKey: null }),
    rename: vi.fn(async () => undefined),
    setIcon: vi.fn(async () => undefined),
    remove: vi.fn(async () => undefined),
    touchActivity: vi.fn(),
    ...vaultCalls,
  };
  const inputs: VaultMenuInputs = {
    vaultId: 'v1',
    name: 'Архив',
    pins: null,
    vaults,
    onVaultIcon: vi.fn(),
    onDeleted: vi.fn(),
    setError: vi.fn(),
    confirm: () => true,
    prompt: () => null,
    ...overrides,
  };
  const items = vault_menu_entries(inputs);
  const select = async (id: string) => {
    items.find((item) => item.id === id)!.onSelect();
    await vi.waitFor(() => undefined);
    await Promise.resolve();
  };
  return { inputs, vaults, items, select };
}

const pinsWith = (isPinned: boolean): PinsSource => ({ isPinned: () => isPinned, getPinnedAt: () => null, togglePin: vi.fn() });

describe('a vault\'s chat menu', () => {
  it.each([
    ['with pins, not pinned', pinsWith(false), 'Закрепить хранилище'],
    ['with pins, pinned', pinsWith(true), 'Открепить хранилище'],
  ])('offers the pin, the icon, the name and the removal in that order (%s)', (_, pins, pinLabel) => {
    const { items } = setup({ pins });
    expect(items.map((item) => [item.id, item.label, !!item.danger])).toEqual([
      ['pin-vault', pinLabel, false],
      ['vault-icon', 'Задать иконку', false],
      ['rename-vault', 'Переименовать хранилище', false],
      ['del-vault', 'Удалить хранилище', true],
    ]);
  });

  it('offers nothing that would change the vault where no vault list is at hand', () => {
    expect(setup({ pins: pinsWith(false), vaults: undefined }).items.map((item) => item.id)).toEqual(['pin-vault']);
  });

  it.each([
    ['cancelled', null, null],
    ['emptied', '', null],
    ['only blanks', '   ', null],
    ['unchanged', ' Архив ', null],
    ['a new name, trimmed', '  Дневник ', 'Дневник'],
  ])('renaming: an answer %s', async (_, answer, renamedTo) => {
    const prompt = vi.fn(() => answer);
    const { vaults, select } = setup({ prompt });
    await select('rename-vault');
    expect(prompt).toHaveBeenCalledWith('Новое имя хранилища:', 'Архив');
    if (renamedTo) expect(vaults.rename).toHaveBeenCalledWith('v1', renamedTo);
    else expect(vaults.rename).not.toHaveBeenCalled();
  });

  it('a refused rename shows the service\'s text on the error line', async () => {
    const { inputs, select } = setup({ prompt: () => 'Новое' }, { rename: async () => Promise.reject(new Error('vault rename (500)')) });
    await select('rename-vault');
    await vi.waitFor(() => expect(inputs.setError).toHaveBeenCalledWith('vault rename (500)'));
  });

  it('deleting asks first; a refusal leaves the vault and its pane alone', async () => {
    const confirm = vi.fn(() => false);
    const { inputs, vaults, select } = setup({ confirm });
    await select('del-vault');
    expect(confirm).toHaveBeenCalledWith('Удалить хранилище «Архив»?');
    expect(vaults.remove).not.toHaveBeenCalled();
    expect(inputs.onDeleted).not.toHaveBeenCalled();
  });

  it('a confirmed removal leaves the pane once the vault is gone, and a failed one stays', async () => {
    const done = setup();
    await done.select('del-vault');
    expect(done.vaults.remove).toHaveBeenCalledWith('v1');
    await vi.waitFor(() => expect(done.inputs.onDeleted).toHaveBeenCalledTimes(1));
    expect(done.inputs.setError).toHaveBeenCalledWith(null);

    const failed = setup({}, { remove: async () => Promise.reject(new Error('vault delete (404)')) });
    await failed.select('del-vault');
    await vi.waitFor(() => expect(failed.inputs.setError).toHaveBeenCalledWith('vault delete (404)'));
    expect(failed.inputs.onDeleted).not.toHaveBeenCalled();
  });
});
