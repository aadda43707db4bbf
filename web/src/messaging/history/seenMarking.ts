// Marking the chat on screen seen: 40 rows per pass, a read receipt for each, repeated while a
// pass was full and the user still looks at the chat. A chat counts as looked at only while it
// is selected in a visible, focused window: a window hidden to the tray must not send receipts.
import type { MessagingEnv } from '../messagingEnv';
import { mark_conversation_seen } from '../messageStore';
import { is_shown } from '../rowUpdates';
import type { ConversationKey } from '../types';
import { send_receipts } from './receipts';

export const SEEN_PASS_ROWS = 40;
export const SEEN_REPEAT_MS = 50;
export const SEEN_MAX_REPEATS = 2000;

/** Marks up to 40 rows; how many it marked. */
async function seen_pass(env: MessagingEnv, key: ConversationKey): Promise<number> {
  const ids = await mark_conversation_seen(key, SEEN_PASS_ROWS);
  if (ids.length === 0) return 0;
  await send_receipts(env, 'msg.read', ids);
  if (is_shown(env, key)) for (const id of ids) env.dispatch({ type: 'patch-message', messageId: id, patch: { seenLocal: true } });
  env.announce(key);
  return ids.length;
}

export async function mark_chat_seen(env: MessagingEnv, key: ConversationKey): Promise<void> {
  for (let repeat = 0; repeat <= SEEN_MAX_REPEATS; repeat += 1) {
    if (!env.isViewing(key)) return;
    if ((await seen_pass(env, key)) < SEEN_PASS_ROWS) return;
    await env.sleep(SEEN_REPEAT_MS);
  }
}
