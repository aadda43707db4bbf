// Personal pins of contacts, workspaces and vaults, and the shared pins of topics. (The pinned
// messages of a conversation are the messaging core's.)
import { as_record, number_or_null } from '../../session';

export type PinEntityType = 'contact' | 'workspace' | 'vault';
export const PIN_ENTITY_TYPES: readonly PinEntityType[] = ['contact', 'workspace', 'vault'];

export type Pin = { entity_type: PinEntityType; entity_id: string; pinned_at: number };

export type PinnedTopic = { topic_id: string; pinned_by: string; pinned_at: number };

export function is_pin_entity_type(value: unknown): value is PinEntityType {
  return value === 'contact' || value === 'workspace' || value === 'vault';
}

export function normalize_pin(value: unknown): Pin | null {
  const record = as_record(value);
  if (!record || !is_pin_entity_type(record.entity_type) || typeof record.entity_id !== 'string' || !record.entity_id) return null;
  return { entity_type: record.entity_type, entity_id: record.entity_id, pinned_at: number_or_null(record.pinned_at) ?? 0 };
}
