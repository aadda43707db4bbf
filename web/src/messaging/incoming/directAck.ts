// msg.ack: the service stored one of the user's direct messages.
import { outbox_delete, patch_message } from '../messageStore';
import { is_shown } from '../rowUpdates';
import type { ServerPayload } from '../../realtime';
import type { IncomingContext } from './incomingContext';

export async function handle_msg_ack(ctx: IncomingContext, payload: ServerPayload<'msg.ack'>): Promise<void> {
  const id = payload.message_id;
  await outbox_delete(id).catch(() => undefined);
  // Confirmed first: while the row is pending the merge keeps the local time.
  let row = await patch_message(id, { pending: false, queued: false, failed: false });
  if (!row) return;
  const createdAt = payload.created_at;
  if (typeof createdAt === 'number' && Number.isFinite(createdAt) && createdAt > 0) row = (await patch_message(id, { created_at: createdAt })) ?? row;
  if (row.from_id === ctx.ownUserId()) ctx.sound('messageSent');
  ctx.announce(row.peerId);
  if (is_shown(ctx, row.peerId)) ctx.dispatch({ type: 'upsert-message', message: row });
}
