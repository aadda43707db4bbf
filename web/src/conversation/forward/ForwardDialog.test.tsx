// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Vault, VaultContextValue } from '../../messaging';
import { FORWARD_DONE_CLOSE_MS, ForwardDialog } from './ForwardDialog';
import type { ForwardTargets } from '../sources';
import type { ForwardTarget } from './forwardTargets';

const workspaceCalls = { list_workspaces: vi.fn(), list_topics: vi.fn() };
const targets: ForwardTargets = {
  cachedWorkspaces: () => ({ workspaces: [], hasLoaded: false }),
  listWorkspaces: () => workspaceCalls.list_workspaces(),
  listTopics: (workspaceId) => workspaceCalls.list_topics(workspaceId),
};
const vaultState = vi.hoisted(() => ({ current: null as unknown }));
vi.mock('../core', async (original) => ({ ...(await original<typeof import('../core')>()), useVault: () => vaultState.current }));

const vault = (id: string, name: string, locked: boolean): Vault => ({ id, name, locked, icon_key: null, vault_type: 'notes', board_id: null });
const workspace = (id: string, name: string) => ({ id, name });

function fake_vault(vaults: Vault[], rightPin: string) {
  const unlocked = new Set<string>();
  const value = {
    vaults,
    pinError: '',
    vaultLockingDisabled: false,
    isVaultSessionUnlocked: (id: string) => unlocked.has(id),
    clearPinError: vi.fn(),
    touchActivity: vi.fn(),
    unlockVault: vi.fn(async (id: string, pin: string) => {
      if (pin !== rightPin) return false;
      unlocked.add(id);
      return true;
    }),
  };
  vaultState.current = value as unknown as VaultContextValue;
  return value;
}

function open(onConfirm: (target: ForwardTarget) => Promise<boolean>) {
  const onClose = vi.fn();
  render(<ForwardDialog previewText="Привет <b>мир</b>" targets={targets} contacts={[{ user_id: 'u-anna', username: 'anna' }]} onClose={onClose} onConfirm={onConfirm} />);
  return { onClose };
}

const entry = (name: string) => screen.getByText(name, { selector: '.forward-dialog__name' }).closest('button')!;
const pinInput = () => screen.getByLabelText('Пин-код для сейфа') as HTMLInputElement;

describe('the forward dialog', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    workspaceCalls.list_workspaces.mockResolvedValue([workspace('w1', 'Команда'), workspace('w2', 'Склад')]);
    workspaceCalls.list_topics.mockImplementation(async (id: string) => {
      if (id === 'w2') throw new Error('топики недоступны (500)');
      return [{ id: 't1', name: 'general' }];
    });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('asks for the PIN of a locked vault, forwards only on Enter with five digits, names the vault and closes after 2.4 s', async () => {
    const state = fake_vault([vault('v1', 'Архив', true)], '24680');
    const onConfirm = vi.fn(async () => true);
    const { onClose } = open(onConfirm);
    expect(screen.getByText('🔒')).toBeTruthy();
    fireEvent.click(entry('Архив'));
    expect(screen.getByText('Введите пин-код, чтобы переслать в заблокированное хранилище.')).toBeTruthy();
    expect(pinInput().name).toBe('forward-vault-pin-forward-pin');

    fireEvent.change(pinInput(), { target: { value: '1x1-1 11' } });
    await act(async () => undefined);
    expect(pinInput().value).toBe('11111');
    expect(state.unlockVault).not.toHaveBeenCalled();
    await act(async () => void fireEvent.keyDown(pinInput(), { key: 'Enter' }));
    expect(state.unlockVault).toHaveBeenCalledWith('v1', '11111');
    expect(onConfirm).not.toHaveBeenCalled();
    expect(pinInput().value).toBe('');

    fireEvent.change(pinInput(), { target: { value: '24680' } });
    await act(async () => void fireEvent.keyDown(pinInput(), { key: 'Enter' }));
    expect(onConfirm).toHaveBeenCalledWith({ kind: 'vault', vaultId: 'v1' });
    expect(state.touchActivity).toHaveBeenCalled();
    expect(screen.getByRole('status').textContent).toBe('Переслано в Архив');
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Сообщение переслано');
    act(() => vi.advanceTimersByTime(FORWARD_DONE_CLOSE_MS - 1));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('holds everything while the copy is on its way, and returns to choosing when it fails', async () => {
    fake_vault([], '');
    let settle: (stored: boolean) => void = () => undefined;
    const onConfirm = vi.fn(() => new Promise<boolean>((resolve) => (settle = resolve)));
    const { onClose } = open(onConfirm);
    fireEvent.click(entry('anna'));
    expect(onConfirm).toHaveBeenCalledWith({ kind: 'dm', peerId: 'u-anna' });
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Пересылаем...');
    expect(entry('anna').disabled).toBe(true);
    expect((screen.getByLabelText('Закрыть') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByPlaceholderText('Поиск контакта, пространства или сейфа...') as HTMLInputElement).disabled).toBe(true);
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.click(document.querySelector('.forward-dialog__backdrop')!);
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => settle(false));
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Выберите, куда отправить');
    expect(entry('anna').disabled).toBe(false);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("opens a workspace's topics once, shows a failed list under its own workspace, and forwards to a topic by its name", async () => {
    fake_vault([], '');
    const onConfirm = vi.fn(async () => true);
    open(onConfirm);
    await act(async () => undefined);
    fireEvent.click(entry('Склад'));
    await act(async () => undefined);
    expect(screen.getByText('топики недоступны (500)').closest('.forward-dialog__workspace')!.textContent).toContain('Склад');
    fireEvent.click(entry('Команда'));
    await act(async () => undefined);
    fireEvent.click(entry('Команда'));
    fireEvent.click(entry('Команда'));
    await act(async () => undefined);
    expect(workspaceCalls.list_topics.mock.calls.filter(([id]) => id === 'w1')).toHaveLength(1);
    fireEvent.click(entry('#general'));
    await act(async () => undefined);
    expect(onConfirm).toHaveBeenCalledWith({ kind: 'workspace-topic', workspaceId: 'w1', topicId: 't1' });
    expect(screen.getByRole('status').textContent).toBe('Переслано в #general');
  });

  it('shows the preview and names as text, and a filter of pattern characters finds nothing', async () => {
    fake_vault([vault('v1', 'Архив', false)], '');
    open(async () => true);
    await act(async () => undefined);
    expect(document.querySelector('.forward-dialog__preview-text')!.textContent).toBe('Привет <b>мир</b>');
    expect(document.querySelector('.forward-dialog b')).toBeNull();
    fireEvent.change(screen.getByPlaceholderText('Поиск контакта, пространства или сейфа...'), { target: { value: '.*(' } });
    expect(screen.getAllByText('Ничего не найдено')).toHaveLength(2);
    expect(screen.queryByText('Vaults')).toBeNull();
  });
});
