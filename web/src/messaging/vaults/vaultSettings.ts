// The two vault settings of a user, kept in that user's database.
import { META_VAULT_AUTOLOCK_MINUTES, META_VAULT_LOCKING_DISABLED, open_user_db_for } from '../db';

/** A positive number of minutes, else null (no auto-lock). */
export function read_minutes(value: unknown): number | null {
  const minutes = value && typeof value === 'object' ? (value as { minutes?: unknown }).minutes : undefined;
  return typeof minutes === 'number' && Number.isFinite(minutes) && minutes > 0 ? minutes : null;
}

export function read_disabled(value: unknown): boolean {
  return Boolean(value && typeof value === 'object' && (value as { disabled?: unknown }).disabled === true);
}

export type VaultSettings = { autoLockMinutes: number | null; lockingDisabled: boolean };

export async function load_vault_settings(userId: string): Promise<VaultSettings> {
  const db = await open_user_db_for(userId);
  const [minutes, disabled] = await Promise.all([db.get('meta', META_VAULT_AUTOLOCK_MINUTES), db.get('meta', META_VAULT_LOCKING_DISABLED)]);
  return { autoLockMinutes: read_minutes(minutes), lockingDisabled: read_disabled(disabled) };
}

export async function save_autolock_minutes(userId: string, minutes: number | null): Promise<void> {
  const db = await open_user_db_for(userId);
  await db.put('meta', { minutes }, META_VAULT_AUTOLOCK_MINUTES);
}

export async function save_locking_disabled(userId: string, disabled: boolean): Promise<void> {
  const db = await open_user_db_for(userId);
  await db.put('meta', { disabled }, META_VAULT_LOCKING_DISABLED);
}
