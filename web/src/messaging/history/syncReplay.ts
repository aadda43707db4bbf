// The replay of the direct-message sync feed. One run reads the cursor once and pages on from its
// own position, raising the stored cursor only to what it applied: live frames that arrive
// meanwhile may only raise it over contiguous numbers, so nothing missed is ever jumped over.
import type { MessagingEnv } from '../messagingEnv';
import { advance_sync_cursor, get_sync_cursor, put_messages } from '../messageStore';
import type { LocalMessageRow } from '../types';
import { contacts_by_id, decode_server_message_row, type DecodeContext } from './decodeServer';

export const SYNC_PAGE = 500;

/** Applies one page; the highest sequence number it saw, and the conversations it changed. */
export async function apply_sync_page(
  page: Awaited<ReturnType<MessagingEnv['calls']['sync']>>,
  ctx: DecodeContext,
): Promise<{ highest: number; keys: Set<string> }> {
  let highest = 0;
  const rows: LocalMessageRow[] = [];
  for (const event of page.events) {
    highest = Math.max(highest, event.seq);
    const message = page.messages.get(event.message_id);
    if (!message) continue;
    const row = await decode_server_message_row(message, ctx);
    if (!row) continue;
    if (event.event === 'message_edited') row.edited = true;
    rows.push(row);
  }
  const stored = await put_messages(rows);
  const keys = new Set<string>();
  for (const row of stored) if (row) keys.add(row.peerId);
  return { highest, keys };
}

export class SyncReplay {
  private chain: Promise<void> = Promise.resolve();

  constructor(private readonly env: MessagingEnv) {}

  /** `repairSync`: waits for a running replay, then runs its own. */
  repair(): Promise<void> {
    const run = this.chain.then(() => this.run());
    this.chain = run.catch(() => undefined);
    return run;
  }

  private async run(): Promise<void> {
    const env = this.env;
    const userId = env.ownUserId();
    if (!userId || !env.hasToken() || !env.isOnline() || !env.canUseSocket()) return;
    let position = await get_sync_cursor();
    const ctx: DecodeContext = { userId, keys: env.keys(), contacts: await contacts_by_id(), isViewing: (peer) => env.isViewing(peer) };
    for (;;) {
      const page = await env.calls.sync(position, SYNC_PAGE);
      if (page.events.length === 0) return;
      const { highest, keys } = await apply_sync_page(page, ctx);
      if (highest <= position) return;
      position = highest;
      await advance_sync_cursor(position);
      for (const key of keys) env.announce(key);
      if (page.events.length < SYNC_PAGE) return;
    }
  }
}
