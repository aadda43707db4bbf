// The user's vaults and the PIN lock of the interface. The service keeps the list and each
// vault's `locked` flag; which locked vaults this tab may show lives in the tab's session record,
// and an auto-lock timer forgets them all at once when the period runs out.
import { useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { get_session_token } from '../../session';
import { strict_context, useResetOnLogout } from '../../shell';
import {
  add_unlocked_vault,
  clear_unlock_session,
  page_session_store,
  read_unlock_session,
  remove_unlocked_vault,
  touch_unlock_session,
  type SessionStore,
} from './unlockSession';
import { is_valid_pin, vault_api, type Vault, type VaultApi, type VaultType } from './vaultApi';
import { load_vault_settings, save_autolock_minutes, save_locking_disabled, type VaultSettings } from './vaultSettings';

export const PIN_FORMAT_TEXT = 'Пин-код — ровно 5 цифр';
export const WRONG_PIN_TEXT = 'Неверный пин-код';

/** setTimeout takes at most 2^31 - 1 ms; a longer period is re-armed when that fires. */
const MAX_TIMER_MS = 2_147_483_647;

export type VaultContextValue = {
  hasPin: boolean;
  vaults: Vault[];
  vaultListError: string;
  loading: boolean;
  pinError: string;
  autoLockMinutes: number | null;
  vaultLockingDisabled: boolean;
  refreshPinStatus(): Promise<void>;
  refreshVaults(): Promise<void>;
  isVaultSessionUnlocked(vaultId: string): boolean;
  clearPinError(): void;
  setPin(pin: string): Promise<void>;
  unlockVault(vaultId: string, pin: string): Promise<boolean>;
  lockVault(vaultId: string): Promise<void>;
  toggleVaultLock(vaultId: string): Promise<void>;
  touchActivity(): void;
  createVault(name: string, options?: { vault_type?: VaultType }): Promise<void>;
  renameVault(vaultId: string, name: string): Promise<void>;
  setVaultIcon(vaultId: string, iconKey: string | null): Promise<void>;
  deleteVault(vaultId: string): Promise<void>;
  changePin(oldPin: string, newPin: string): Promise<void>;
  verifyVaultUserPin(pin: string): Promise<boolean>;
  setAutoLockMinutes(minutes: number | null): Promise<void>;
  setVaultLockingDisabled(disabled: boolean): Promise<void>;
};

const [VaultContext, useVaultContext] = strict_context<VaultContextValue>('useVault outside VaultProvider');

export function useVault(): VaultContextValue {
  return useVaultContext();
}

/** The vault state, or null where the app is drawn without the vaults feature. */
export function useOptionalVault(): VaultContextValue | null {
  return useContext(VaultContext);
}

export type VaultEnvironment = {
  api: VaultApi;
  settings: {
    load(userId: string): Promise<VaultSettings>;
    saveMinutes(userId: string, minutes: number | null): Promise<void>;
    saveDisabled(userId: string, disabled: boolean): Promise<void>;
  };
  store: SessionStore | null;
  now(): number;
  hasToken(): boolean;
};

export const default_vault_environment = (): VaultEnvironment => ({
  api: vault_api,
  settings: { load: load_vault_settings, saveMinutes: save_autolock_minutes, saveDisabled: save_locking_disabled },
  store: page_session_store(),
  now: () => Date.now(),
  hasToken: () => get_session_token() !== null,
});

type Props = {
  /** The signed-in user, or null. */
  userId: string | null;
  /** True once the socket has logged in: the lists load then. */
  isAuthenticated: boolean;
  environment?: VaultEnvironment;
  children: ReactNode;
};

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function VaultProvider({ userId, isAuthenticated, environment, children }: Props) {
  const [env] = useState(() => environment ?? default_vault_environment());
  const [hasPin, setHasPin] = useState(false);
  const [vaults, setVaults] = useState<Vault[]>([]);
  const [vaultListError, setVaultListError] = useState('');
  const [loading, setLoading] = useState(false);
  const [pinError, setPinError] = useState('');
  const [autoLockMinutes, setMinutesState] = useState<number | null>(null);
  const [vaultLockingDisabled, setDisabledState] = useState(false);
  const [unlocked, setUnlocked] = useState<string[]>([]);
  const [expiresAt, setExpiresAt] = useState<number | null>(null);
  const [timerRound, setTimerRound] = useState(0);

  const latest = useRef({ userId, autoLockMinutes, vaultLockingDisabled, vaults });
  latest.current = { userId, autoLockMinutes, vaultLockingDisabled, vaults };

  const adopt_record = useCallback((record: { unlockedVaultIds: string[]; expiresAt: number | null } | null) => {
    setUnlocked(record ? record.unlockedVaultIds : []);
    setExpiresAt(record ? record.expiresAt : null);
  }, []);

  const forget_unlocked = useCallback(() => {
    clear_unlock_session(env.store);
    adopt_record(null);
  }, [env, adopt_record]);

  // Auto-lock: one timer for the record's expiry while anything is unlocked.
  useEffect(() => {
    if (unlocked.length === 0 || expiresAt === null) return undefined;
    const wait = expiresAt - env.now();
    if (wait <= 0) {
      forget_unlocked();
      return undefined;
    }
    const timer = setTimeout(() => {
      if (expiresAt - env.now() <= 0) forget_unlocked();
      else setTimerRound((round) => round + 1);
    }, Math.min(wait, MAX_TIMER_MS));
    return () => clearTimeout(timer);
  }, [unlocked, expiresAt, timerRound, env, forget_unlocked]);

  const refreshPinStatus = useCallback(async () => {
    if (!env.hasToken()) {
      setHasPin(false);
      return;
    }
    try {
      setHasPin(await env.api.has_pin());
    } catch {
      // the last known state stays
    }
  }, [env]);

  const refreshVaults = useCallback(async () => {
    try {
      setVaults(await env.api.list());
      setVaultListError('');
    } catch (error) {
      setVaultListError(message_of(error));
    }
  }, [env]);

  // A different user: nothing unlocked by the previous one survives. The first user of the page
  // keeps the tab's record (a reload stays unlocked), which read_unlock_session checks.
  const previousUser = useRef<string | null>(null);
  useEffect(() => {
    const previous = previousUser.current;
    previousUser.current = userId;
    if (previous !== null && previous !== userId) {
      forget_unlocked();
      setVaults([]);
      setVaultListError('');
    }
    if (userId === null) return undefined;
    let cancelled = false;
    adopt_record(read_unlock_session(env.store, userId, env.now()));
    env.settings
      .load(userId)
      .then((settings) => {
        if (cancelled) return;
        setMinutesState(settings.autoLockMinutes);
        setDisabledState(settings.lockingDisabled);
      })
      .catch(() => undefined);
    return () => {
      cancelled = true;
    };
  }, [userId, env, adopt_record, forget_unlocked]);

  useEffect(() => {
    if (!isAuthenticated) return;
    void refreshPinStatus();
    if (userId !== null && env.hasToken()) void refreshVaults();
  }, [isAuthenticated, userId, env, refreshPinStatus, refreshVaults]);

  useResetOnLogout(() => {
    forget_unlocked();
    setHasPin(false);
    setVaults([]);
    setVaultListError('');
    setPinError('');
    setDisabledState(false);
  });

  const isVaultSessionUnlocked = useCallback((vaultId: string) => unlocked.includes(vaultId), [unlocked]);

  const setPin = useCallback(
    async (pin: string) => {
      if (!is_valid_pin(pin)) {
        setPinError(PIN_FORMAT_TEXT);
        return;
      }
      setLoading(true);
      try {
        await env.api.set_pin(pin);
        setHasPin(true);
        setPinError('');
      } catch (error) {
        setPinError(message_of(error));
        throw error;
      } finally {
        setLoading(false);
      }
    },
    [env],
  );

  const unlockVault = useCallback(
    async (vaultId: string, pin: string) => {
      if (!is_valid_pin(pin)) {
        setPinError(PIN_FORMAT_TEXT);
        return false;
      }
      setLoading(true);
      try {
        if (!(await env.api.verify_pin(pin))) {
          setPinError(WRONG_PIN_TEXT);
          return false;
        }
        const user = latest.current.userId;
        if (user !== null) adopt_record(add_unlocked_vault(env.store, user, vaultId, latest.current.autoLockMinutes, env.now()));
        setPinError('');
        return true;
      } catch (error) {
        setPinError(message_of(error));
        return false;
      } finally {
        setLoading(false);
      }
    },
    [env, adopt_record],
  );

  const drop_from_session = useCallback(
    (vaultId: string) => {
      const user = latest.current.userId;
      if (user === null) return;
      adopt_record(remove_unlocked_vault(env.store, user, vaultId, env.now()));
    },
    [env, adopt_record],
  );

  const lockVault = useCallback(
    async (vaultId: string) => {
      if (latest.current.vaultLockingDisabled) return;
      setLoading(true);
      try {
        await env.api.set_locked(vaultId, true);
        drop_from_session(vaultId);
        await refreshVaults();
      } finally {
        setLoading(false);
      }
    },
    [env, drop_from_session, refreshVaults],
  );

  const toggleVaultLock = useCallback(
    async (vaultId: string) => {
      if (latest.current.vaultLockingDisabled) return;
      const vault = latest.current.vaults.find((candidate) => candidate.id === vaultId);
      if (!vault) return;
      if (!vault.locked) {
        await lockVault(vaultId);
        return;
      }
      await env.api.set_locked(vaultId, false);
      drop_from_session(vaultId);
      await refreshVaults();
    },
    [env, lockVault, drop_from_session, refreshVaults],
  );

  const touchActivity = useCallback(() => {
    const { userId: user, autoLockMinutes: minutes } = latest.current;
    if (user === null || minutes === null || unlocked.length === 0) return;
    adopt_record(touch_unlock_session(env.store, user, minutes, env.now()));
  }, [env, unlocked, adopt_record]);

  const createVault = useCallback(
    async (name: string, options?: { vault_type?: VaultType }) => {
      const trimmed = name.trim();
      if (!trimmed) return;
      const created = await env.api.create(trimmed, options?.vault_type ?? 'notes');
      if (created) setVaults((list) => (list.some((vault) => vault.id === created.id) ? list : [...list, created]));
      await refreshVaults();
    },
    [env, refreshVaults],
  );

  const renameVault = useCallback(
    async (vaultId: string, name: string) => {
      await env.api.rename(vaultId, name.trim());
      await refreshVaults();
    },
    [env, refreshVaults],
  );

  const setVaultIcon = useCallback(
    async (vaultId: string, iconKey: string | null) => {
      await env.api.set_icon(vaultId, iconKey);
      await refreshVaults();
    },
    [env, refreshVaults],
  );

  const deleteVault = useCallback(
    async (vaultId: string) => {
      await env.api.remove(vaultId);
      await refreshVaults();
    },
    [env, refreshVaults],
  );

  const changePin = useCallback(
    async (oldPin: string, newPin: string) => {
      if (!is_valid_pin(oldPin) || !is_valid_pin(newPin)) throw new Error('INVALID_PIN_FORMAT');
      await env.api.change_pin(oldPin, newPin);
    },
    [env],
  );

  const verifyVaultUserPin = useCallback(async (pin: string) => (is_valid_pin(pin) ? env.api.verify_pin(pin) : false), [env]);

  const setAutoLockMinutes = useCallback(
    async (minutes: number | null) => {
      const user = latest.current.userId;
      const value = typeof minutes === 'number' && Number.isFinite(minutes) && minutes > 0 ? minutes : null;
      if (user !== null) await env.settings.saveMinutes(user, value);
      setMinutesState(value);
      if (user !== null) adopt_record(touch_unlock_session(env.store, user, value, env.now()));
    },
    [env, adopt_record],
  );

  const setVaultLockingDisabled = useCallback(
    async (disabled: boolean) => {
      const user = latest.current.userId;
      if (user !== null) await env.settings.saveDisabled(user, disabled);
      setDisabledState(disabled);
      if (!disabled) return;
      const lockedOnes = latest.current.vaults.filter((vault) => vault.locked);
      await Promise.all(lockedOnes.map((vault) => env.api.set_locked(vault.id, false).catch(() => undefined)));
      forget_unlocked();
      await refreshVaults();
    },
    [env, forget_unlocked, refreshVaults],
  );

  const clearPinError = useCallback(() => setPinError(''), []);

  const value = useMemo<VaultContextValue>(
    () => ({
      hasPin,
      vaults,
      vaultListError,
      loading,
      pinError,
      autoLockMinutes,
      vaultLockingDisabled,
      refreshPinStatus,
      refreshVaults,
      isVaultSessionUnlocked,
      clearPinError,
      setPin,
      unlockVault,
      lockVault,
      toggleVaultLock,
      touchActivity,
      createVault,
      renameVault,
      setVaultIcon,
      deleteVault,
      changePin,
      verifyVaultUserPin,
      setAutoLockMinutes,
      setVaultLockingDisabled,
    }),
    [
      hasPin,
      vaults,
      vaultListError,
      loading,
      pinError,
      autoLockMinutes,
      vaultLockingDisabled,
      refreshPinStatus,
      refreshVaults,
      isVaultSessionUnlocked,
      clearPinError,
      setPin,
      unlockVault,
      lockVault,
      toggleVaultLock,
      touchActivity,
      createVault,
      renameVault,
      setVaultIcon,
      deleteVault,
      changePin,
      verifyVaultUserPin,
      setAutoLockMinutes,
      setVaultLockingDisabled,
    ],
  );

  return <VaultContext.Provider value={value}>{children}</VaultContext.Provider>;
}
