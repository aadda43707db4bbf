// The message records of the service's answers, read defensively: every field comes from the
// network, so a record with a missing id or a wrong type is dropped rather than half-stored.

export type DmServerMessage = {
  id: string;
  from_id: string;
  to_id: string;
  created_at: number;
  body: string;
  reply_to: string | null;
  deleted: boolean;
  delivered: boolean;
  read: boolean;
  edited: boolean;
  nonce?: string;
  ciphertext?: string;
  sender_nonce?: string;
  sender_ciphertext?: string;
};

export type TopicReaction = { emoji: string; count: number; own: boolean };

export type TopicServerMessage = {
  id: string;
  author_id: string;
  body: string;
  reply_to: string | null;
  created_at: number;
  reactions: TopicReaction[];
};

export type VaultServerMessage = {
  id: string;
  created_at: number;
  deleted: boolean;
  body: string;
  nonce?: string;
  ciphertext?: string;
};

export type SyncEvent = { seq: number; message_id: string; event: string };

type Raw = Record<string, unknown>;

function is_record(value: unknown): value is Raw {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const text = (value: unknown): string | null => (typeof value === 'string' && value.length > 0 ? value : null);
const time = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null);
const optional_text = (value: unknown): string | undefined => (typeof value === 'string' && value.length > 0 ? value : undefined);

function with_optional<T extends object>(record: T, fields: Record<string, string | undefined>): T {
  for (const [key, value] of Object.entries(fields)) if (value !== undefined) (record as Raw)[key] = value;
  return record;
}

export function read_dm_message(value: unknown): DmServerMessage | null {
  if (!is_record(value)) return null;
  const id = text(value.id);
  const from = text(value.from_id);
  const to = text(value.to_id);
  const createdAt = time(value.created_at);
  if (!id || !from || !to || createdAt === null) return null;
  return with_optional(
    {
      id,
      from_id: from,
      to_id: to,
      created_at: createdAt,
      body: typeof value.body === 'string' ? value.body : '',
      reply_to: text(value.reply_to),
      deleted: value.deleted === true,
      delivered: value.delivered === true,
      read: value.read === true,
      edited: value.edited === true,
    },
    {
      nonce: optional_text(value.nonce),
      ciphertext: optional_text(value.ciphertext),
      sender_nonce: optional_text(value.sender_nonce),
      sender_ciphertext: optional_text(value.sender_ciphertext),
    },
  );
}

function read_reactions(value: unknown): TopicReaction[] {
  if (!Array.isArray(value)) return [];
  const out: TopicReaction[] = [];
  for (const item of value) {
    if (!is_record(item) || typeof item.emoji !== 'string' || item.emoji === '') continue;
    const count = typeof item.count === 'number' && Number.isFinite(item.count) ? Math.max(0, Math.floor(item.count)) : 0;
    if (count > 0) out.push({ emoji: item.emoji, count, own: item.own === true });
  }
  return out;
}

export function read_topic_message(value: unknown): TopicServerMessage | null {
  if (!is_record(value)) return null;
  const id = text(value.id);
  const author = text(value.author_id);
  const createdAt = time(value.created_at);
  if (!id || !author || createdAt === null || typeof value.body !== 'string') return null;
  return { id, author_id: author, body: value.body, reply_to: text(value.reply_to), created_at: createdAt, reactions: read_reactions(value.reactions) };
}

export function read_vault_message(value: unknown): VaultServerMessage | null {
  if (!is_record(value)) return null;
  const id = text(value.id);
  const createdAt = time(value.created_at);
  if (!id || createdAt === null) return null;
  return with_optional(
    { id, created_at: createdAt, deleted: value.deleted === true, body: typeof value.body === 'string' ? value.body : '' },
    { nonce: optional_text(value.nonce), ciphertext: optional_text(value.ciphertext) },
  );
}

export function read_sync_event(value: unknown): SyncEvent | null {
  if (!is_record(value)) return null;
  const seq = value.seq;
  const id = text(value.message_id);
  if (typeof seq !== 'number' || !Number.isFinite(seq) || seq <= 0 || !id) return null;
  return { seq: Math.floor(seq), message_id: id, event: typeof value.event === 'string' ? value.event : '' };
}

/** The records of a list member of an answer; anything that is not a list reads as empty. */
export function read_list<T>(value: unknown, read: (item: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const item of value) {
    const record = read(item);
    if (record !== null) out.push(record);
  }
  return out;
}

export function member(answer: unknown, key: string): unknown {
  return is_record(answer) ? answer[key] : undefined;
}

export { is_record };
