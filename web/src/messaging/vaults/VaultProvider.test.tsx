// @vitest-environment jsdom
// The PIN lock as a state machine over a scripted service: what locks, what opens, when the
// auto-lock forgets, and what survives a new tab or another user.
import { act, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionResetProvider, useSessionResetRegistry, type SessionResetRegistry } from '../../shell';
import { add_unlocked_vault, read_unlock_session, UNLOCK_SESSION_KEY, type SessionStore } from './unlockSession';
import type { Vault, VaultApi } from './vaultApi';
import { PIN_FORMAT_TEXT, useVault, VaultProvider, WRONG_PIN_TEXT, type VaultContextValue, type VaultEnvironment } from './VaultProvider';

const USER = 'user-a';
const MINUTE = 60_000;

function memory_store(): SessionStore & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v), removeItem: (k) => void map.delete(k) };
}

function fake_service(pin: string | null) {
  const state = { pin, vaults: [{ id: 'v1', name: 'Заметки', locked: true }, { id: 'v2', name: 'Открытое', locked: false }], calls: [] as string[] };
  const api: VaultApi = {
    has_pin: async () => state.pin !== null,
    set_pin: async (next) => {
      state.calls.push('set_pin');
      state.pin = next;
    },
    verify_pin: async (given) => {
      state.calls.push('verify');
      return given === state.pin;
    },
    change_pin: async () => undefined,
    list: async () => state.vaults.map((v) => ({ icon_key: null, vault_type: 'notes', board_id: null, ...v }) as Vault),
    create: async (name) => {
      const vault = { id: `v${state.vaults.length + 1}`, name, locked: false };
      state.vaults.push(vault);
      return { icon_key: null, vault_type: 'notes', board_id: null, ...vault } as Vault;
    },
    rename: async () => undefined,
    set_icon: async () => undefined,
    set_locked: async (id, locked) => {
      state.calls.push(`locked ${id} ${locked}`);
      state.vaults = state.vaults.map((v) => (v.id === id ? { ...v, locked } : v));
    },
    remove: async () => undefined,
  };
  return { state, api };
}

let now: number;

function mount(options: { pin?: string | null; minutes?: number | null; store?: SessionStore; userId?: string | null } = {}) {
  const service = fake_service(options.pin === undefined ? '12345' : options.pin);
  const store = options.store ?? memory_store();
  const env: VaultEnvironment = {
    api: service.api,
    settings: {
      load: async () => ({ autoLockMinutes: options.minutes === undefined ? 5 : options.minutes, lockingDisabled: false }),
      saveMinutes: async () => undefined,
      saveDisabled: async () => undefined,
    },
    store,
    now: () => now,
    hasToken: () => true,
  };
  const seen: { vault: VaultContextValue | null; registry: SessionResetRegistry | null } = { vault: null, registry: null };
  function Probe() {
    seen.vault = useVault();
    seen.registry = useSessionResetRegistry();
    return null;
  }
  const tree = (userId: string | null): ReactNode => (
    <SessionResetProvider>
      <VaultProvider userId={userId} isAuthenticated environment={env}>
        <Probe />
      </VaultProvider>
    </SessionResetProvider>
  );
  const view = render(tree(options.userId === undefined ? USER : options.userId));
  return {
    service,
    store,
    vault: () => seen.vault!,
    reset: () => seen.registry!.trigger(),
    switchUser: (userId: string | null) => view.rerender(tree(userId)),
  };
}

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

async function pass(ms: number) {
  now += ms;
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  now = 1_700_000_000_000;
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the PIN lock', () => {
  it('loads the PIN state and the list, and shows a locked vault only after the right PIN', async () => {
    const app = mount();
    await flush();
    expect(app.vault().hasPin).toBe(true);
    expect(app.vault().vaults.map((v) => [v.id, v.locked])).toEqual([
      ['v1', true],
      ['v2', false],
    ]);
    expect(app.vault().isVaultSessionUnlocked('v1')).toBe(false);

    let opened = true;
    await act(async () => {
      opened = await app.vault().unlockVault('v1', '54321');
    });
    expect(opened).toBe(false);
    expect(app.vault().pinError).toBe(WRONG_PIN_TEXT);
    expect(app.vault().isVaultSessionUnlocked('v1')).toBe(false);

    await act(async () => {
      opened = await app.vault().unlockVault('v1', '12345');
    });
    expect(opened).toBe(true);
    expect(app.vault().pinError).toBe('');
    expect(app.vault().isVaultSessionUnlocked('v1')).toBe(true);
  });

  it.each(['1234', '12a45', '123456', ' 12345', '١٢٣٤٥'])('refuses the PIN %j locally, with no request', async (pin) => {
    const app = mount();
    await flush();
    await act(async () => {
      expect(await app.vault().unlockVault('v1', pin)).toBe(false);
      await app.vault().setPin(pin);
      expect(await app.vault().verifyVaultUserPin(pin)).toBe(false);
    });
    expect(app.vault().pinError).toBe(PIN_FORMAT_TEXT);
    expect(app.service.state.calls).toEqual([]);
    await expect(app.vault().changePin(pin, '12345')).rejects.toThrow('INVALID_PIN_FORMAT');
  });

  it('locks everything when the auto-lock period runs out, and activity moves the deadline', async () => {
    const app = mount({ minutes: 5 });
    await flush();
    await act(async () => {
      await app.vault().unlockVault('v1', '12345');
    });
    await pass(4 * MINUTE);
    act(() => app.vault().touchActivity());
    await pass(4 * MINUTE);
    expect(app.vault().isVaultSessionUnlocked('v1')).toBe(true);
    await pass(MINUTE + 1);
    expect(app.vault().isVaultSessionUnlocked('v1')).toBe(false);
    expect(app.store.getItem(UNLOCK_SESSION_KEY)).toBeNull();
  });

  it('keeps vaults open without an auto-lock period', async () => {
    const app = mount({ minutes: null });
    await flush();
    await act(async () => {
      await app.vault().unlockVault('v1', '12345');
    });
    await pass(600 * MINUTE);
    expect(app.vault().isVaultSessionUnlocked('v1')).toBe(true);
  });

  it('locking a vault sets the flag on the service and drops it from this session', async () => {
    const app = mount();
    await flush();
    await act(async () => {
      await app.vault().unlockVault('v1', '12345');
      await app.vault().lockVault('v1');
    });
    expect(app.service.state.calls).toContain('locked v1 true');
    expect(app.vault().isVaultSessionUnlocked('v1')).toBe(false);
    await act(async () => {
      await app.vault().toggleVaultLock('v1');
    });
    expect(app.vault().vaults.find((v) => v.id === 'v1')?.locked).toBe(false);
  });

  it('forgets unlocked vaults when another user signs in, and at sign-out', async () => {
    const store = memory_store();
    const app = mount({ store });
    await flush();
    await act(async () => {
      await app.vault().unlockVault('v1', '12345');
    });
    app.switchUser('user-b');
    await flush();
    expect(app.vault().isVaultSessionUnlocked('v1')).toBe(false);
    expect(store.getItem(UNLOCK_SESSION_KEY)).toBeNull();

    await act(async () => {
      await app.vault().unlockVault('v2', '12345');
    });
    await act(async () => {
      await app.reset();
    });
    expect(app.vault().isVaultSessionUnlocked('v2')).toBe(false);
    expect(app.vault().hasPin).toBe(false);
    expect(app.vault().vaults).toEqual([]);
  });

  it('a reload of the same tab keeps what it unlocked; a new tab (no record) asks again', async () => {
    const store = memory_store();
    add_unlocked_vault(store, USER, 'v1', 5, now);
    const reloaded = mount({ store });
    await flush();
    expect(reloaded.vault().isVaultSessionUnlocked('v1')).toBe(true);
    const newTab = mount({ store: memory_store() });
    await flush();
    expect(newTab.vault().isVaultSessionUnlocked('v1')).toBe(false);
  });

  it('switching locking off unlocks every locked vault on the service and forgets the session', async () => {
    const app = mount();
    await flush();
    await act(async () => {
      await app.vault().unlockVault('v1', '12345');
      await app.vault().setVaultLockingDisabled(true);
    });
    expect(app.service.state.calls).toContain('locked v1 false');
    expect(app.vault().vaultLockingDisabled).toBe(true);
    expect(app.vault().vaults.every((v) => !v.locked)).toBe(true);
    expect(app.store.getItem(UNLOCK_SESSION_KEY)).toBeNull();
    await act(async () => {
      await app.vault().lockVault('v2');
    });
    expect(app.service.state.calls).not.toContain('locked v2 true');
  });

  it('sets a first PIN', async () => {
    const app = mount({ pin: null });
    await flush();
    expect(app.vault().hasPin).toBe(false);
    await act(async () => {
      await app.vault().setPin('00000');
    });
    expect(app.vault().hasPin).toBe(true);
  });
});

describe('the session record', () => {
  it.each([
    ['another user', { v: 3, userId: 'someone-else', unlockedVaultIds: ['v1'], expiresAt: null }],
    ['another version', { v: 2, userId: USER, unlockedVaultIds: ['v1'], expiresAt: null }],
    ['an expired one', { v: 3, userId: USER, unlockedVaultIds: ['v1'], expiresAt: 1 }],
    ['unreadable text', '{"v":3,'],
  ])('discards %s on read', (_, record) => {
    const store = memory_store();
    store.setItem(UNLOCK_SESSION_KEY, typeof record === 'string' ? record : JSON.stringify(record));
    expect(read_unlock_session(store, USER, 1_000)).toBeNull();
    expect(store.getItem(UNLOCK_SESSION_KEY)).toBeNull();
  });

  it('adds an id once and moves the expiry with each addition', () => {
    const store = memory_store();
    add_unlocked_vault(store, USER, 'v1', 5, 0);
    const record = add_unlocked_vault(store, USER, 'v1', 5, 1000);
    expect(record).toEqual({ v: 3, userId: USER, unlockedVaultIds: ['v1'], expiresAt: 1000 + 5 * MINUTE });
  });
});
