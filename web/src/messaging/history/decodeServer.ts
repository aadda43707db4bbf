// Server copies of messages turned into stored rows. Legacy encrypted copies are opened only
// when the device holds the keys; anything that cannot be read is skipped, never stored half.
import { is_ai_bot, topic_conversation_key, vault_conversation_key } from '../conversation';
import { rewrap_with_reply, tombstone_envelope } from '../envelope';
import { list_contacts } from '../messageStore';
import type { DmServerMessage, TopicServerMessage, VaultServerMessage } from '../rest/serverRecords';
import { base64_to_bytes, box_decrypt_text, initSodium, secretbox_decrypt_text, type IdentityKeys } from '../sodium';
import { contact_public_key_x } from '../sending/legacyBox';
import type { LocalMessageRow, StoredContact } from '../types';

export type DecodeContext = {
  userId: string;
  keys: IdentityKeys | null;
  contacts: ReadonlyMap<string, StoredContact>;
  /** Whether a direct chat with this peer is looked at now. */
  isViewing(peerId: string): boolean;
};

export async function contacts_by_id(): Promise<Map<string, StoredContact>> {
  return new Map((await list_contacts()).map((contact) => [contact.user_id, contact]));
}

function is_legacy(message: { nonce?: string; ciphertext?: string }): boolean {
  return message.nonce !== undefined || message.ciphertext !== undefined;
}

function open_box(ciphertext: string | undefined, nonce: string | undefined, otherKey: Uint8Array | null, ownSecret: Uint8Array): string | null {
  if (!ciphertext || !nonce || !otherKey) return null;
  try {
    return box_decrypt_text(base64_to_bytes(ciphertext), base64_to_bytes(nonce), otherKey, ownSecret);
  } catch {
    return null;
  }
}

/** `decodeServerMessageRow`: the stored row of a direct message from the service, or null. */
export async function decode_server_message_row(message: DmServerMessage, ctx: DecodeContext): Promise<LocalMessageRow | null> {
  const { userId } = ctx;
  const own = message.from_id === userId;
  if (!own && message.to_id !== userId) return null;
  const peerId = own ? message.to_id : message.from_id;
  // Bots are reachable without a contact row, as everywhere else.
  if (!ctx.contacts.has(peerId) && !is_ai_bot(peerId)) return null;

  let plaintext: string;
  if (message.deleted) {
    plaintext = tombstone_envelope();
  } else if (message.body !== '' && !is_legacy(message)) {
    plaintext = message.body;
  } else {
    if (!ctx.keys) return null;
    await initSodium();
    const opened = own
      ? open_box(message.sender_ciphertext, message.sender_nonce, ctx.keys.publicKeyX, ctx.keys.secretKeyX)
      : open_box(message.ciphertext, message.nonce, contact_public_key_x(ctx.contacts.get(peerId)), ctx.keys.secretKeyX);
    if (opened === null) return null;
    plaintext = opened;
  }

  const viewing = ctx.isViewing(peerId);
  const row: LocalMessageRow = {
    id: message.id,
    peerId,
    from_id: message.from_id,
    to_id: message.to_id,
    created_at: message.created_at,
    plaintext,
    delivered: message.delivered,
    read: message.read,
    seenLocal: own ? viewing : viewing || message.read,
    dmTransport: is_legacy(message) ? 'e2e' : 'plain',
  };
  if (own) row.pending = false;
  if (message.deleted) row.deleted = true;
  return row;
}

/** A vault note as a row (not stored by the loaders); null when a legacy note does not open. */
export function vault_note_to_row(note: VaultServerMessage, vaultId: string, ownerId: string, vaultKey: Uint8Array | null): LocalMessageRow | null {
  let plaintext: string;
  if (note.deleted) plaintext = tombstone_envelope();
  else if (note.body !== '') plaintext = note.body;
  else {
    if (!vaultKey || !note.nonce || !note.ciphertext) return null;
    try {
      plaintext = secretbox_decrypt_text(base64_to_bytes(note.ciphertext), base64_to_bytes(note.nonce), vaultKey);
    } catch {
      return null;
    }
  }
  const row: LocalMessageRow = {
    id: note.id,
    peerId: vault_conversation_key(vaultId),
    from_id: ownerId,
    to_id: ownerId,
    created_at: note.created_at,
    plaintext,
    seenLocal: true,
  };
  if (note.deleted) row.deleted = true;
  return row;
}

/** `topic_message_to_local`. */
export function topic_message_to_local(message: Pick<TopicServerMessage, 'id' | 'author_id' | 'body' | 'reply_to' | 'created_at'>, workspaceId: string, topicId: string): LocalMessageRow {
  return {
    id: message.id,
    peerId: topic_conversation_key(workspaceId, topicId),
    from_id: message.author_id,
    to_id: topicId,
    created_at: message.created_at,
    plaintext: rewrap_with_reply(message.body, message.reply_to),
  };
}
