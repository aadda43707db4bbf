// The record that carries a browser sign-in across the round trip through the provider. It lives
// only in the tab's session storage and is read once: reading removes it, so a callback can
// never be replayed against the same verifier.
import { find_oauth_provider, type OAuthProviderId } from './providers';

export const OAUTH_PENDING_KEY = 'quen-oauth:pending';

export type FlowStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** What every pending flow holds: the provider and the two values the callback is checked with. */
export type PendingFlowCore = { provider: OAuthProviderId; state: string; codeVerifier: string };

export type OAuthPending = PendingFlowCore & {
  legalAccepted: unknown;
  desktopHandoffId: string | null;
};

/** Reads and removes a JSON record; anything unreadable counts as no record. */
export function take_stored_record(storage: FlowStorage, key: string): unknown {
  let text: string | null;
  try {
    text = storage.getItem(key);
    storage.removeItem(key);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

function as_record(value: unknown): Record<string, unknown> | null {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/** A record of another provider, or without text state and verifier, counts as absent. */
export function parse_flow_core(value: unknown): PendingFlowCore | null {
  const record = as_record(value);
  if (!record) return null;
  const provider = find_oauth_provider(record.provider);
  if (!provider || typeof record.state !== 'string' || typeof record.codeVerifier !== 'string') return null;
  return { provider: provider.id, state: record.state, codeVerifier: record.codeVerifier };
}

export function save_oauth_pending(storage: FlowStorage, pending: OAuthPending): void {
  storage.setItem(OAUTH_PENDING_KEY, JSON.stringify(pending));
}

export function take_oauth_pending(storage: FlowStorage): OAuthPending | null {
  const value = take_stored_record(storage, OAUTH_PENDING_KEY);
  const core = parse_flow_core(value);
  if (!core) return null;
  const record = as_record(value) ?? {};
  const handoff = record.desktopHandoffId;
  return {
    ...core,
    legalAccepted: record.legalAccepted ?? null,
    desktopHandoffId: typeof handoff === 'string' && handoff !== '' ? handoff : null,
  };
}
