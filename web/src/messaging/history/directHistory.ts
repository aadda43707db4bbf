// A direct chat's history on the service, merged into the local store, and the delivery
// acknowledgements of what it brings in.
import type { MessagingEnv } from '../messagingEnv';
import { put_messages } from '../messageStore';
import type { DmServerMessage } from '../rest/serverRecords';
import { is_shown } from '../rowUpdates';
import { contacts_by_id, decode_server_message_row, type DecodeContext } from './decodeServer';
import { send_receipts } from './receipts';

export const MERGE_PAGE = 500;

/** Stores a page of the service's messages; true when any row was stored. */
export async function store_server_page(env: MessagingEnv, peerId: string, page: readonly DmServerMessage[], ctx: DecodeContext): Promise<boolean> {
  const rows = [];
  for (const message of page) {
    const row = await decode_server_message_row(message, ctx);
    if (row && row.peerId === peerId) rows.push(row);
  }
  const stored = (await put_messages(rows)).filter((row) => row !== null);
  // Only messages the service still counts as undelivered: acknowledging a whole history again
  // on every open would flood the socket with refused repeats.
  if (is_shown(env, peerId)) {
    const undelivered = page.filter((m) => m.to_id === ctx.userId && m.from_id === peerId && !m.deleted && !m.delivered).map((m) => m.id);
    if (undelivered.length > 0) await send_receipts(env, 'msg.delivery_ack', undelivered);
  }
  return stored.length > 0;
}

export async function decode_context(env: MessagingEnv): Promise<DecodeContext | null> {
  const userId = env.ownUserId();
  if (!userId) return null;
  return { userId, keys: env.keys(), contacts: await contacts_by_id(), isViewing: (peer) => env.isViewing(peer) };
}

/** `mergeServerHistory`: the whole history, newest page first; failures end it silently. */
export async function merge_server_history(env: MessagingEnv, peerId: string): Promise<void> {
  if (!env.isOnline() || !env.hasToken()) return;
  try {
    const ctx = await decode_context(env);
    if (!ctx) return;
    let changed = false;
    let before: { time: number; id: string } | undefined;
    for (;;) {
      const page = await env.calls.dm_history(peerId, { limit: MERGE_PAGE, ...(before ? { before } : {}) });
      if (page.length === 0) break;
      if (await store_server_page(env, peerId, page, ctx)) changed = true;
      if (page.length < MERGE_PAGE) break;
      const last = page[page.length - 1];
      before = { time: last.created_at, id: last.id };
    }
    if (changed) env.announce(peerId);
  } catch {
    // The local copy stays as it is; the next open tries again.
  }
}
