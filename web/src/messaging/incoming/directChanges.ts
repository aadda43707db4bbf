// Changes to direct messages relayed by the service: edits, deletions and receipts. A frame may
// only change a row of its own conversation and, for edits, of the same sender: message ids are
// chosen by senders, so an id alone proves nothing.
import { is_ai_bot, is_direct_key } from '../conversation';
import { tombstone_envelope } from '../envelope';
import { get_contact, get_message, is_row_deleted, put_message } from '../messageStore';
import { is_shown, patch_and_show } from '../rowUpdates';
import type { LocalMessageRow } from '../types';
import type { ServerPayload } from '../../realtime';
import type { IncomingContext } from './incomingContext';
import { contact_key, is_reaction_body, LEGACY_NO_KEYS_ERROR, LEGACY_UNAVAILABLE_TEXT, open_from } from './legacyOpen';

type Edit = ServerPayload<'msg.edit.relay'>;

function show_written(ctx: IncomingContext, row: LocalMessageRow): void {
  ctx.announce(row.peerId);
  if (is_shown(ctx, row.peerId)) ctx.dispatch({ type: 'patch-message', messageId: row.id, patch: row });
}
type EditText = { plaintext: string; dmTransport: 'plain' | 'e2e' };

const filled = (value: unknown): boolean => typeof value === 'string' && value !== '';

async function edit_text(ctx: IncomingContext, payload: Edit, own: boolean, peerId: string): Promise<EditText | 'no-keys' | null> {
  const body = typeof payload.body === 'string' ? payload.body : '';
  const legacyPair = filled(payload.nonce) && filled(payload.ciphertext);
  if (body !== '' && (!legacyPair || is_reaction_body(body))) return { plaintext: body, dmTransport: 'plain' };
  const keys = ctx.keys();
  if (!keys) return 'no-keys';
  const opened = own
    ? await open_from(payload.sender_ciphertext, payload.sender_nonce, keys.publicKeyX, keys)
    : await open_from(payload.ciphertext, payload.nonce, contact_key(await get_contact(peerId)), keys);
  return opened === null ? null : { plaintext: opened, dmTransport: 'e2e' };
}

export async function handle_msg_edit_relay(ctx: IncomingContext, payload: Edit): Promise<void> {
  const userId = ctx.ownUserId();
  if (!userId) return;
  const own = payload.from_id === userId;
  if (!own && payload.to_id !== userId) return;
  const peerId = own ? payload.to_id : payload.from_id;
  const stored = await get_message(payload.message_id);
  if (stored && (stored.from_id !== payload.from_id || stored.peerId !== peerId || is_row_deleted(stored))) return;
  if (!stored && !is_ai_bot(peerId) && (await get_contact(peerId)) === undefined) return;

  const text = await edit_text(ctx, payload, own, peerId);
  if (text === null) return;
  const change: Partial<LocalMessageRow> =
    text === 'no-keys'
      ? { plaintext: LEGACY_UNAVAILABLE_TEXT, edited: true, dmTransport: 'e2e' }
      : { plaintext: text.plaintext, edited: true, dmTransport: text.dmTransport };
  if (own) change.pending = false;
  if (stored) {
    await patch_and_show(ctx, payload.message_id, change);
  } else {
    const created = payload.created_at;
    const row: LocalMessageRow = {
      id: payload.message_id,
      peerId,
      from_id: payload.from_id,
      to_id: payload.to_id,
      created_at: typeof created === 'number' && Number.isFinite(created) && created > 0 ? created : ctx.now(),
      plaintext: '',
      ...change,
    };
    const written = await put_message(row);
    if (written) show_written(ctx, written);
  }
  if (text === 'no-keys') ctx.dispatch({ type: 'set-decrypt-error', error: LEGACY_NO_KEYS_ERROR });
}

/** The stored direct-chat row a deletion or receipt names; topic and vault rows are not theirs. */
async function direct_row(id: string): Promise<LocalMessageRow | null> {
  const row = await get_message(id);
  return row && is_direct_key(row.peerId) ? row : null;
}

export async function handle_msg_delete_relay(ctx: IncomingContext, payload: ServerPayload<'msg.delete.relay'>): Promise<void> {
  const row = await direct_row(payload.message_id);
  if (!row) return;
  const written = await put_message({ ...row, plaintext: tombstone_envelope(), deleted: true });
  if (written) show_written(ctx, written);
}

export async function handle_msg_receipt(ctx: IncomingContext, messageId: string, read: boolean): Promise<void> {
  const row = await direct_row(messageId);
  // Receipts are about the user's own messages.
  if (!row || row.from_id !== ctx.ownUserId()) return;
  await patch_and_show(ctx, messageId, read ? { read: true, delivered: true, pending: false } : { delivered: true, pending: false });
}

