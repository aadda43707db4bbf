// Which vaults this tab has unlocked with the PIN. The record lives in session storage, so it
// dies with the tab: a new tab asks for the PIN again.

export const UNLOCK_SESSION_KEY = 'quen.vault.unlock_session';
const RECORD_VERSION = 3;

export type VaultUnlockSession = { v: 3; userId: string; unlockedVaultIds: string[]; expiresAt: number | null };

export type SessionStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export function page_session_store(): SessionStore | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

function parse(text: string | null): VaultUnlockSession | null {
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!value || typeof value !== 'object') return null;
    const record = value as Record<string, unknown>;
    if (record.v !== RECORD_VERSION || typeof record.userId !== 'string') return null;
    const ids = Array.isArray(record.unlockedVaultIds) ? record.unlockedVaultIds.filter((id): id is string => typeof id === 'string') : [];
    const expiresAt = typeof record.expiresAt === 'number' && Number.isFinite(record.expiresAt) ? record.expiresAt : null;
    return { v: 3, userId: record.userId, unlockedVaultIds: ids, expiresAt };
  } catch {
    return null;
  }
}

function write(store: SessionStore, record: VaultUnlockSession): void {
  try {
    store.setItem(UNLOCK_SESSION_KEY, JSON.stringify(record));
  } catch {
    // a full or refused storage leaves the vault locked, which is the safe side
  }
}

export function clear_unlock_session(store: SessionStore | null): void {
  try {
    store?.removeItem(UNLOCK_SESSION_KEY);
  } catch {
    // nothing to clear
  }
}

const period_ms = (minutes: number | null) => (minutes === null ? null : minutes * 60_000);

/** The record of this user; another user's, another version's or an expired one is removed. */
export function read_unlock_session(store: SessionStore | null, userId: string, now: number): VaultUnlockSession | null {
  if (!store) return null;
  let text: string | null;
  try {
    text = store.getItem(UNLOCK_SESSION_KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  const record = parse(text);
  if (!record || record.userId !== userId || (record.expiresAt !== null && record.expiresAt <= now)) {
    clear_unlock_session(store);
    return null;
  }
  return record;
}

export function add_unlocked_vault(store: SessionStore | null, userId: string, vaultId: string, minutes: number | null, now: number): VaultUnlockSession {
  const period = period_ms(minutes);
  const record = read_unlock_session(store, userId, now) ?? { v: 3, userId, unlockedVaultIds: [], expiresAt: period === null ? null : now + period };
  const next: VaultUnlockSession = {
    ...record,
    unlockedVaultIds: record.unlockedVaultIds.includes(vaultId) ? record.unlockedVaultIds : [...record.unlockedVaultIds, vaultId],
    expiresAt: period === null ? record.expiresAt : now + period,
  };
  if (store) write(store, next);
  return next;
}

export function remove_unlocked_vault(store: SessionStore | null, userId: string, vaultId: string, now: number): VaultUnlockSession | null {
  const record = read_unlock_session(store, userId, now);
  if (!record) return null;
  const next = { ...record, unlockedVaultIds: record.unlockedVaultIds.filter((id) => id !== vaultId) };
  if (store) write(store, next);
  return next;
}

export function touch_unlock_session(store: SessionStore | null, userId: string, minutes: number | null, now: number): VaultUnlockSession | null {
  const record = read_unlock_session(store, userId, now);
  if (!record) return null;
  const period = period_ms(minutes);
  const next = { ...record, expiresAt: period === null ? null : now + period };
  if (store) write(store, next);
  return next;
}
