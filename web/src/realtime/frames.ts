// Every schema of the real-time channel lives here: the frame envelope and the payloads
// the router reads. Frames are parsed once at the socket; handlers read typed payloads.
import { z } from 'zod/v4-mini';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export const realtimeFrameSchema = z.object({
  v: z.literal(1),
  type: z.string().check(z.minLength(1), z.maxLength(128)),
  id: z.string().check(z.regex(UUID_V4)),
  ts: z.number().check(z.nonnegative()),
  payload: z.record(z.string(), z.unknown()),
});

/** The only message form on the socket, in both directions. */
export type RealtimeFrame = z.infer<typeof realtimeFrameSchema>;
export type FramePayload = Record<string, unknown>;

/** Parses one WebSocket text; anything that is not a well-formed frame gives null. Extra members are stripped. */
export function parse_frame_text(text: string): RealtimeFrame | null {
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    return null;
  }
  const result = realtimeFrameSchema.safeParse(json);
  return result.success ? result.data : null;
}

export function random_uuid_v4(): string {
  const c = globalThis.crypto as Crypto | undefined;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  const bytes = new Uint8Array(16);
  if (c) c.getRandomValues(bytes);
  else for (let i = 0; i < 16; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** Outgoing frames are built, never validated: the server is the judge of what we send. */
export function build_frame(type: string, payload: FramePayload, id: string, now: number): RealtimeFrame {
  return { v: 1, type, id, ts: now, payload };
}

// ---- payloads of server frames -------------------------------------------------------
// Required members first; optional members are typed as "anything" and checked where read,
// so a frame with one odd optional field still arrives.

const str = z.string();
const num = z.number();
const opt = z.optional(z.unknown());
const obj = z.record(z.string(), z.unknown());
// A topic message as the service relays it, whether kept or ephemeral.
const topicMessage = z.object({
  workspace_id: str,
  topic_id: str,
  id: str,
  author_id: str,
  body: str,
  reply_to: opt,
  created_at: opt,
});

export const serverPayloadSchemas = {
  'sys.pong': z.object({ nonce: opt }),
  'sys.error': z.object({ code: opt, message: opt, replyTo: opt, min_version: opt, update_url: opt }),
  'auth.challenge': z.object({ nonce: opt }),
  'auth.ok': z.object({ contacts: opt, incoming_contact_requests: opt, avatar: opt, avatar_url: opt }),
  'contacts.list': z.object({ contacts: opt, incoming_contact_requests: opt }),
  'contacts.request_notify': z.object({ from_id: str, username: str }),
  'contacts.request_ok': z.object({}),
  'contacts.accept_ok': z.object({}),
  'contacts.accepted': z.object({ contact: z.intersection(obj, z.object({ user_id: str })) }),
  'presence.update': z.object({ user_id: str, status: str }),
  'msg.ack': z.object({ message_id: str, created_at: opt }),
  'msg.relay': z.object({ id: str, from_id: str, body: opt, nonce: opt, ciphertext: opt, created_at: opt }),
  'msg.edit.relay': z.object({
    message_id: str,
    from_id: str,
    to_id: str,
    body: opt,
    nonce: opt,
    ciphertext: opt,
    sender_nonce: opt,
    sender_ciphertext: opt,
    created_at: opt,
  }),
  'msg.delete.relay': z.object({ message_id: str }),
  'msg.delivered': z.object({ message_id: str }),
  'msg.read': z.object({ message_id: str }),
  'workspace.msg.relay': topicMessage,
  'workspace.msg.ephemeral': topicMessage,
  'workspace.msg.edit.relay': z.object({
    workspace_id: str,
    topic_id: str,
    message_id: str,
    author_id: str,
    body: str,
    reply_to: opt,
    created_at: opt,
  }),
  'workspace.msg.ack': z.object({
    workspace_id: str,
    topic_id: str,
    message_id: str,
    author_id: str,
    body: str,
    reply_to: opt,
    created_at: opt,
    client_id: opt,
  }),
  'workspace.reaction.relay': z.object({
    workspace_id: str,
    topic_id: str,
    message_id: str,
    user_id: str,
    emoji: str,
    action: z.enum(['add', 'remove']),
  }),
  'workspace.topicpin.relay': z.object({ workspace_id: str }),
  'workspace.msgpin.relay': z.object({ workspace_id: str, topic_id: str }),
  'dm.msgpin.relay': z.object({ context_id: str }),
  'ai.reply.start': z.object({ stream_id: str, source_message_id: str, reply_message_id: str, model_tier: opt }),
  'ai.reply.delta': z.object({ stream_id: str, source_message_id: str, delta: str }),
  'ai.reply.status': z.object({ stream_id: str, source_message_id: str, tool: str, label: opt, urls: opt }),
  'ai.reply.done': z.object({ stream_id: str, source_message_id: str, reply_message_id: str, model_tier: opt }),
  'ai.reply.error': z.object({ stream_id: opt, source_message_id: opt, message: opt }),
  'workspace.ai.reply.start': z.object({
    stream_id: str,
    workspace_id: str,
    topic_id: str,
    message_id: str,
    source_message_id: str,
    created_at: num,
    model_tier: opt,
  }),
  'workspace.ai.reply.delta': z.object({
    stream_id: str,
    workspace_id: str,
    topic_id: str,
    message_id: str,
    source_message_id: str,
    delta: str,
  }),
  'workspace.ai.reply.status': z.object({
    stream_id: str,
    workspace_id: str,
    topic_id: str,
    message_id: str,
    source_message_id: str,
    tool: str,
    label: opt,
    urls: opt,
  }),
  'workspace.ai.reply.done': z.object({
    stream_id: str,
    workspace_id: str,
    topic_id: str,
    message_id: str,
    source_message_id: str,
    model_tier: opt,
  }),
  'workspace.ai.reply.error': z.object({
    stream_id: opt,
    workspace_id: opt,
    topic_id: opt,
    message_id: opt,
    source_message_id: opt,
    message: opt,
  }),
  'call.relay': z.object({ from_id: str, call_id: str, signal: obj }),
  'call.unavailable': z.object({ call_id: str, reason: opt }),
  'call.ended': z.object({ from_id: str, call_id: str }),
  'board.relay': z.object({ board_id: str, event: str, payload: opt }),
  'workspace.docs.page.meta': z.object({
    workspace_id: str,
    topic_id: str,
    page_id: str,
    title: str,
    revision: num,
  }),
  'vault.docs.page.meta': z.object({ vault_id: str, page_id: str, title: str, revision: num }),
  'studio.job.queued': z.object({
    job_id: str,
    created_at: opt,
    job_type: opt,
    tier: opt,
    prompt: opt,
    negative_prompt: opt,
    aspect_ratio: opt,
    preset_id: opt,
    reference_blobs: opt,
    queue_position: opt,
  }),
  'studio.job.running': z.object({ job_id: str, started_at: opt }),
  'studio.job.done': z.object({
    job_id: str,
    finished_at: opt,
    result_message_id: opt,
    result_blob_id: opt,
    width: opt,
    height: opt,
    transparent_bg_result: opt,
  }),
  'studio.job.failed': z.object({ job_id: str, finished_at: opt, error_message: opt }),
  'studio.job.cancelled': z.object({ job_id: str }),
} as const;

export type ServerFrameType = keyof typeof serverPayloadSchemas;
export type ServerPayload<K extends ServerFrameType> = z.infer<(typeof serverPayloadSchemas)[K]>;

export const SERVER_FRAME_TYPES = Object.keys(serverPayloadSchemas) as ServerFrameType[];

export function is_server_frame_type(type: string): type is ServerFrameType {
  return Object.prototype.hasOwnProperty.call(serverPayloadSchemas, type);
}

/** Checks the payload against its type's schema; null when a required member is missing or mistyped. */
export function parse_server_payload<K extends ServerFrameType>(type: K, payload: FramePayload): ServerPayload<K> | null {
  const result = serverPayloadSchemas[type].safeParse(payload);
  // Members no schema names (seq, to_id, …) stay: later handlers read them with their own checks.
  return result.success ? ({ ...payload, ...result.data } as ServerPayload<K>) : null;
}
