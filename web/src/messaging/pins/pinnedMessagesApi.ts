// REST calls of pinned messages. A refused call throws the answer's `error`, else the call's label
// with the HTTP status.
import { BAD_ANSWER_TEXT, rest_call } from '../../session';
import { normalize_pinned_message, type PinContext, type PinnedMessageRecord } from './pinnedMessageRecords';

export async function list_pinned_messages(context: PinContext, signal?: AbortSignal): Promise<PinnedMessageRecord[]> {
  const { body } = await rest_call('/api/pinned-messages', {
    label: 'pinned messages',
    signal,
    query: { context_type: context.context_type, context_id: context.context_id },
  });
  const list = Array.isArray(body.pins) ? body.pins : [];
  return list.map(normalize_pinned_message).filter((pin): pin is PinnedMessageRecord => pin !== null);
}

export async function pin_message(context: PinContext, messageId: string): Promise<PinnedMessageRecord> {
  const { body } = await rest_call('/api/pinned-messages', {
    method: 'PUT',
    json: { ...context, message_id: messageId },
    label: 'pin message',
  });
  if (body.pin === undefined || body.pin === null) throw new Error('pin: empty');
  const pin = normalize_pinned_message(body.pin);
  if (!pin) throw new Error(BAD_ANSWER_TEXT);
  return pin;
}

export async function unpin_message(context: PinContext, messageId: string): Promise<void> {
  await rest_call('/api/pinned-messages', { method: 'DELETE', json: { ...context, message_id: messageId }, label: 'unpin message' });
}
