// The vault and PIN calls of the service.
import { api_fetch, bearer_headers } from '../../session';
import { api_url } from '../../shell';

export type VaultType = 'notes' | 'board' | 'documentation';

/** A vault as the list shows it; fields the service adds pass through. */
export type Vault = {
  id: string;
  name: string;
  locked: boolean;
  icon_key: string | null;
  vault_type: VaultType;
  board_id: string | null;
  [extra: string]: unknown;
};

export const PIN_PATTERN = /^[0-9]{5}$/;

export function is_valid_pin(pin: string): boolean {
  return PIN_PATTERN.test(pin);
}

function read_vault(value: unknown): Vault | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const raw = value as Record<string, unknown>;
  if (typeof raw.id !== 'string') return null;
  const type = raw.vault_type === 'board' || raw.vault_type === 'documentation' ? raw.vault_type : 'notes';
  return {
    ...raw,
    id: raw.id,
    name: typeof raw.name === 'string' ? raw.name : '',
    locked: raw.locked === true,
    icon_key: typeof raw.icon_key === 'string' ? raw.icon_key : null,
    vault_type: type,
    board_id: typeof raw.board_id === 'string' ? raw.board_id : null,
  };
}

/** A non-array answer reads as an empty list. */
export function read_vault_list(value: unknown): Vault[] {
  if (!Array.isArray(value)) return [];
  return value.map(read_vault).filter((vault): vault is Vault => vault !== null);
}

async function call(method: string, path: string, label: string, body?: unknown): Promise<unknown> {
  const headers: Record<string, string> = { ...bearer_headers() };
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const res = await api_fetch(api_url(path), { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await res.text().catch(() => '');
  let parsed: unknown;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  if (!res.ok) {
    const code = parsed && typeof parsed === 'object' ? (parsed as { error?: unknown }).error : undefined;
    throw new Error(typeof code === 'string' && code ? code : `${label} (${res.status})`);
  }
  return parsed;
}

const vault_path = (vaultId: string) => `/api/vaults/${encodeURIComponent(vaultId)}`;

export const vault_api = {
  async has_pin(): Promise<boolean> {
    const answer = await call('GET', '/api/vault-pin', 'vault-pin');
    return (answer as { has_pin?: unknown } | null)?.has_pin === true;
  },
  async set_pin(pin: string): Promise<void> {
    await call('POST', '/api/vault-pin', 'vault-pin set', { pin });
  },
  async verify_pin(pin: string): Promise<boolean> {
    const answer = await call('POST', '/api/vault-pin/verify', 'vault-pin verify', { pin });
    return (answer as { valid?: unknown } | null)?.valid === true;
  },
  async change_pin(oldPin: string, newPin: string): Promise<void> {
    await call('PUT', '/api/vault-pin', 'vault-pin change', { old_pin: oldPin, new_pin: newPin });
  },
  async list(): Promise<Vault[]> {
    return read_vault_list(await call('GET', '/api/vaults', 'vaults'));
  },
  async create(name: string, type: VaultType): Promise<Vault | null> {
    const body = type === 'notes' ? { name } : { name, vault_type: type };
    return read_vault(await call('POST', '/api/vaults', 'vault create', body));
  },
  async rename(vaultId: string, name: string): Promise<void> {
    await call('PATCH', vault_path(vaultId), 'vault rename', { name });
  },
  async set_icon(vaultId: string, iconKey: string | null): Promise<void> {
    await call('PATCH', vault_path(vaultId), 'vault icon', { icon_key: iconKey });
  },
  async set_locked(vaultId: string, locked: boolean): Promise<void> {
    await call('PATCH', vault_path(vaultId), 'vault set locked', { locked });
  },
  async remove(vaultId: string): Promise<void> {
    await call('DELETE', vault_path(vaultId), 'vault delete');
  },
};

export type VaultApi = typeof vault_api;
