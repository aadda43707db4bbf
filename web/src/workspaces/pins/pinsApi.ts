// REST calls of personal pins and topic pins. A refused call throws the answer's `error`, else the
// call's label with the HTTP status.
import { api_path, rest_call } from '../../session';
import { as_record, number_or_null } from '../../session';
import { normalize_pin, type Pin, type PinEntityType, type PinnedTopic } from './pinRecords';

export async function list_pins(signal?: AbortSignal): Promise<Pin[]> {
  const { body } = await rest_call('/api/pins', { label: 'pins', signal });
  const list = Array.isArray(body.pins) ? body.pins : [];
  return list.map(normalize_pin).filter((pin): pin is Pin => pin !== null);
}

/**
 * The answer is the pin: either under `pin` or the answer itself (both forms are read). Its
 * `pinned_at` is null when the server sent none.
 */
export async function pin_entity(entityType: PinEntityType, entityId: string): Promise<{ pinned_at: number | null }> {
  const { body } = await rest_call('/api/pins', { method: 'PUT', json: { entity_type: entityType, entity_id: entityId }, label: 'pin' });
  const record = as_record(body.pin) ?? body;
  return { pinned_at: number_or_null(record.pinned_at) };
}

export async function unpin_entity(entityType: PinEntityType, entityId: string): Promise<void> {
  await rest_call('/api/pins', { method: 'DELETE', json: { entity_type: entityType, entity_id: entityId }, label: 'unpin' });
}

export async function pin_topic(workspaceId: string, topicId: string, now: () => number = Date.now): Promise<PinnedTopic> {
  const { body } = await rest_call(api_path`/api/workspaces/${workspaceId}/pinned-topics`, {
    method: 'PUT',
    json: { topic_id: topicId },
    label: 'pin topic',
  });
  return {
    topic_id: typeof body.topic_id === 'string' ? body.topic_id : topicId,
    pinned_by: typeof body.pinned_by === 'string' ? body.pinned_by : '',
    pinned_at: number_or_null(body.pinned_at) ?? now(),
  };
}

export async function unpin_topic(workspaceId: string, topicId: string): Promise<void> {
  await rest_call(api_path`/api/workspaces/${workspaceId}/pinned-topics`, {
    method: 'DELETE',
    json: { topic_id: topicId },
    label: 'unpin topic',
  });
}
