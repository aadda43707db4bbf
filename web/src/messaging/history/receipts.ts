// Receipts leave a few at a time, so a long unread backlog does not flood the socket in one task.
import type { MessagingEnv } from '../messagingEnv';

export const RECEIPTS_PER_TICK = 25;

export async function send_receipts(env: MessagingEnv, type: 'msg.read' | 'msg.delivery_ack', ids: readonly string[]): Promise<void> {
  for (let i = 0; i < ids.length; i += RECEIPTS_PER_TICK) {
    if (i > 0) await env.sleep(0);
    for (const id of ids.slice(i, i + RECEIPTS_PER_TICK)) env.sendFrame(type, { message_id: id }, env.newId());
  }
}
