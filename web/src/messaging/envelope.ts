// The message envelope: one compact JSON text per message. Its exact text matters: equality of
// bodies, the tombstone and the search text all compare it literally, so every writer goes through
// the builders here and every reader through `parse_envelope`.

import { icon_emoji_label, is_icon_emoji_key, sticker_label } from './catalogue';

export type ContentType =
  | 'text'
  | 'image'
  | 'file'
  | 'voice'
  | 'sticker'
  | 'emoji'
  | 'reaction'
  | 'payment'
  | 'ai_premium_checkout'
  | 'woocommerce_order'
  | 'system_auto'
  | 'deleted';

export type AttachmentKind = 'image' | 'file' | 'voice';
export type AttachmentStorage = 'server' | 'dm' | 'vault' | 'service';

interface RefBase {
  blob_id: string;
  mime: string;
}
export interface ImageRefServer extends RefBase { kind: 'image'; storage: 'server'; workspace_id: string; width: number; height: number }
export interface ImageRefDm extends RefBase { kind: 'image'; storage: 'dm'; peer_id: string; width: number; height: number }
export interface ImageRefVault extends RefBase { kind: 'image'; storage: 'vault'; vault_id: string; width: number; height: number }
export interface FileRefServer extends RefBase { kind: 'file'; storage: 'server'; workspace_id: string; filename: string; byte_length: number }
export interface FileRefService extends RefBase { kind: 'file'; storage: 'service'; filename: string; byte_length: number }
export interface FileRefDm extends RefBase { kind: 'file'; storage: 'dm'; peer_id: string; filename: string; byte_length: number }
export interface FileRefVault extends RefBase { kind: 'file'; storage: 'vault'; vault_id: string; filename: string; byte_length: number }
export interface VoiceRefServer extends RefBase { kind: 'voice'; storage: 'server'; workspace_id: string; duration_ms: number; waveform?: number[] }
export interface VoiceRefDm extends RefBase { kind: 'voice'; storage: 'dm'; peer_id: string; duration_ms: number; waveform: number[] }
export interface VoiceRefVault extends RefBase { kind: 'voice'; storage: 'vault'; vault_id: string; duration_ms: number; waveform: number[] }

/** The read-only form of older clients: the file is a secret box under a key carried in the reference. */
export interface InlineKeyRef {
  kind: AttachmentKind;
  blob_id: string;
  key_b64: string;
  nonce_b64: string;
  cipher_byte_length: number;
  mime?: string;
  filename?: string;
  width?: number;
  height?: number;
  duration_ms?: number;
  waveform?: number[];
}

export type ImageRef = ImageRefServer | ImageRefDm | ImageRefVault;
export type FileRef = FileRefServer | FileRefService | FileRefDm | FileRefVault;
export type VoiceRef = VoiceRefServer | VoiceRefDm | VoiceRefVault;
export type AttachmentRef = ImageRef | FileRef | VoiceRef;

export interface ImageDescriptor {
  kind: 'image';
  storage: 'dm';
  peer_id: string;
  blob_id: string;
  mime: string;
  width: number;
  height: number;
}

export interface StudioContext {
  image_gen_tier?: string;
  prompt?: string;
  negative_prompt?: string;
  preset_id?: string;
  preset_name?: string;
  preset_style_prompt?: string;
  reference_count?: number;
  reference_blob_ids?: string[];
  reference_images?: ImageDescriptor[];
  attached_blob_ids?: string[];
  attached_images?: ImageDescriptor[];
}

export interface AiMessageMeta {
  ai_surface?: 'studio_vessa';
  studio_id?: string;
  session_id?: string;
  quality_mode?: 'premium' | 'quality' | 'fast';
  studio_intent?: 'preset' | 'chat';
  studio_context?: StudioContext;
  response_type?: string;
  has_prompt?: boolean;
  has_negative?: boolean;
  used_vision?: boolean;
  provider_model?: string;
  would_charge?: number | null;
  billable_unit?: string;
}

export type PaymentStatus = 'pending' | 'paid' | 'expired' | 'failed' | 'cancelled';
export interface PaymentMeta {
  payment_id: string;
  qrc_id: string;
  nspk_link: string;
  purpose: string;
  amount_minor: number;
  currency: 'RUB';
  status: PaymentStatus;
  expires_at: number;
  paid_at: number | null;
  created_by_username?: string;
  payer_mobile_number?: string;
  woo_billing_email?: string;
  woo_billing_phone?: string;
}

export interface PremiumCheckoutInfo {
  payment_id: string;
  status: 'pending' | 'paid' | 'expired';
  nspk_link: string;
  credits: number;
  amount_rub: number;
  tier_id: string;
  receipt_url?: string;
}

export interface WooOrderInfo {
  wc_order_id: string;
  currency: string;
  purpose_default: string;
  amount_minor: number | null;
  unsupported_currency?: true;
}
export interface SbpOffer { payment_id: string; nspk_link: string }
export interface OutreachEmail { kind: 'missed_call'; sent_at: string; to: string }

export interface StickerMeta { pack_id: string; sticker_id: string }
export interface EmojiMeta { emoji_key: string }
export type ReactionAction = 'add' | 'remove';
export interface ReactionMeta { target_msg_id: string; emoji: string; action: ReactionAction }

export interface MessageEnvelope {
  content_type: ContentType;
  v?: number;
  body: string;
  reply_to: string | null;
  attachments: unknown[];
  meta?: unknown;
  ai_premium_checkout?: PremiumCheckoutInfo;
  order?: WooOrderInfo;
  sbp_offer?: SbpOffer | null;
  outreach_email?: OutreachEmail | null;
  [key: string]: unknown;
}

type Json = Record<string, unknown>;

function is_object(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A trimmed, non-empty text cut to `max` characters, or undefined. */
function clean_text(value: unknown, max = Infinity): string | undefined {
  if (typeof value !== 'string') return undefined;
  const trimmed = value.trim();
  if (!trimmed) return undefined;
  return Number.isFinite(max) ? trimmed.slice(0, max) : trimmed;
}

function normalize_reply(value: unknown): string | null {
  return clean_text(value) ?? null;
}

// ---------------------------------------------------------------------------------------------
// Canonical text

const HEAD_KEYS = ['content_type', 'v', 'body', 'reply_to', 'attachments'] as const;

/**
 * The compact text of an envelope with its keys in the fixed order: `content_type`, `v`, `body`,
 * `reply_to`, `attachments`, then the type-specific keys in the order the object holds them.
 */
export function serialize_envelope(envelope: MessageEnvelope | Json): string {
  const ordered: Json = {};
  const source = envelope as Json;
  for (const key of HEAD_KEYS) {
    if (key in source && source[key] !== undefined) ordered[key] = source[key];
  }
  for (const [key, value] of Object.entries(source)) {
    if ((HEAD_KEYS as readonly string[]).includes(key) || value === undefined) continue;
    ordered[key] = value;
  }
  return JSON.stringify(ordered);
}

const TOMBSTONE = JSON.stringify({ content_type: 'deleted', v: 1, body: '', reply_to: null, attachments: [] });

export function tombstone_envelope(): string {
  return TOMBSTONE;
}

// ---------------------------------------------------------------------------------------------
// Attachment references

/** Ids become path segments of authenticated requests, so the ones that walk the path are refused. */
function is_safe_id(value: unknown): value is string {
  return typeof value === 'string' && value !== '' && value !== '.' && value !== '..';
}
function is_number(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}
function is_number_array(value: unknown): value is number[] {
  return Array.isArray(value) && value.every(is_number);
}

const OWNER_FIELD: Record<Exclude<AttachmentStorage, 'service'>, string> = {
  server: 'workspace_id',
  dm: 'peer_id',
  vault: 'vault_id',
};

function has_storage(ref: unknown, kind: AttachmentKind, storage: AttachmentStorage): ref is Json {
  if (!is_object(ref) || ref.kind !== kind || ref.storage !== storage) return false;
  if (!is_safe_id(ref.blob_id) || typeof ref.mime !== 'string') return false;
  return storage === 'service' || is_safe_id(ref[OWNER_FIELD[storage]]);
}

function image_fields(ref: Json): boolean {
  return is_number(ref.width) && is_number(ref.height);
}
function file_fields(ref: Json): boolean {
  return typeof ref.filename === 'string' && is_number(ref.byte_length);
}

export const is_server_image_ref = (ref: unknown): ref is ImageRefServer => has_storage(ref, 'image', 'server') && image_fields(ref);
export const is_dm_image_ref = (ref: unknown): ref is ImageRefDm => has_storage(ref, 'image', 'dm') && image_fields(ref);
export const is_vault_image_ref = (ref: unknown): ref is ImageRefVault => has_storage(ref, 'image', 'vault') && image_fields(ref);
export const is_server_file_ref = (ref: unknown): ref is FileRefServer => has_storage(ref, 'file', 'server') && file_fields(ref);
export const is_service_file_ref = (ref: unknown): ref is FileRefService => has_storage(ref, 'file', 'service') && file_fields(ref);
export const is_dm_file_ref = (ref: unknown): ref is FileRefDm => has_storage(ref, 'file', 'dm') && file_fields(ref);
export const is_vault_file_ref = (ref: unknown): ref is FileRefVault => has_storage(ref, 'file', 'vault') && file_fields(ref);
export const is_server_voice_ref = (ref: unknown): ref is VoiceRefServer => has_storage(ref, 'voice', 'server') && is_number(ref.duration_ms);
export const is_dm_voice_ref = (ref: unknown): ref is VoiceRefDm =>
  has_storage(ref, 'voice', 'dm') && is_number(ref.duration_ms) && is_number_array(ref.waveform);
export const is_vault_voice_ref = (ref: unknown): ref is VoiceRefVault =>
  has_storage(ref, 'voice', 'vault') && is_number(ref.duration_ms) && is_number_array(ref.waveform);

const STORAGE_VALIDATORS: Record<AttachmentKind, ReadonlyArray<(ref: unknown) => boolean>> = {
  image: [is_server_image_ref, is_dm_image_ref, is_vault_image_ref],
  file: [is_server_file_ref, is_service_file_ref, is_dm_file_ref, is_vault_file_ref],
  voice: [is_server_voice_ref, is_dm_voice_ref, is_vault_voice_ref],
};

function is_inline_key_ref(ref: unknown, kind: AttachmentKind): ref is InlineKeyRef {
  if (!is_object(ref) || ref.kind !== kind || !is_safe_id(ref.blob_id)) return false;
  if (STORAGE_VALIDATORS[kind].some((validate) => validate(ref))) return false;
  if (typeof ref.key_b64 !== 'string' || typeof ref.nonce_b64 !== 'string' || !is_number(ref.cipher_byte_length)) return false;
  return kind !== 'file' || typeof ref.filename === 'string';
}

export const is_inline_image_ref = (ref: unknown): ref is InlineKeyRef => is_inline_key_ref(ref, 'image');
export const is_inline_file_ref = (ref: unknown): ref is InlineKeyRef => is_inline_key_ref(ref, 'file');
export const is_inline_voice_ref = (ref: unknown): ref is InlineKeyRef => is_inline_key_ref(ref, 'voice');

function is_any_form(ref: unknown, kind: AttachmentKind): boolean {
  return STORAGE_VALIDATORS[kind].some((validate) => validate(ref)) || is_inline_key_ref(ref, kind);
}
export const is_image_ref = (ref: unknown): ref is ImageRef | InlineKeyRef => is_any_form(ref, 'image');
export const is_file_ref = (ref: unknown): ref is FileRef | InlineKeyRef => is_any_form(ref, 'file');
export const is_voice_ref = (ref: unknown): ref is VoiceRef | InlineKeyRef => is_any_form(ref, 'voice');

// ---------------------------------------------------------------------------------------------
// Meta records

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

function clean_image_descriptor(value: unknown): ImageDescriptor | undefined {
  if (!is_object(value) || value.kind !== 'image' || value.storage !== 'dm') return undefined;
  const peer_id = clean_text(value.peer_id, 64);
  const blob_id = clean_text(value.blob_id, 64);
  const mime = clean_text(value.mime)?.toLowerCase().slice(0, 120);
  const dimension = (n: unknown) => (Number.isInteger(n) && (n as number) > 0 ? Math.min(n as number, 32000) : undefined);
  const width = dimension(value.width);
  const height = dimension(value.height);
  if (!peer_id || !blob_id || !mime || width === undefined || height === undefined) return undefined;
  return { kind: 'image', storage: 'dm', peer_id, blob_id, mime, width, height };
}

function clean_id_list(value: unknown, limit: number): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const ids = value.map((item) => clean_text(item)).filter((item): item is string => item !== undefined);
  return ids.slice(0, limit);
}

function clean_descriptor_list(value: unknown, limit: number): ImageDescriptor[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.map(clean_image_descriptor).filter((d): d is ImageDescriptor => d !== undefined).slice(0, limit);
}

function clean_studio_context(value: unknown): StudioContext | undefined {
  if (!is_object(value)) return undefined;
  const out: StudioContext = {};
  const texts: Array<[keyof StudioContext, number]> = [
    ['image_gen_tier', 64],
    ['prompt', 8000],
    ['negative_prompt', 8000],
    ['preset_id', 64],
    ['preset_name', 128],
    ['preset_style_prompt', 4000],
  ];
  for (const [key, max] of texts) {
    const text = clean_text(value[key], max);
    if (text !== undefined) (out as Json)[key] = text;
  }
  if (Number.isInteger(value.reference_count) && (value.reference_count as number) >= 0) {
    out.reference_count = Math.min(value.reference_count as number, 20);
  }
  const referenceIds = clean_id_list(value.reference_blob_ids, 12);
  if (referenceIds) out.reference_blob_ids = referenceIds;
  const referenceImages = clean_descriptor_list(value.reference_images, 6);
  if (referenceImages) out.reference_images = referenceImages;
  const attachedIds = clean_id_list(value.attached_blob_ids, 8);
  if (attachedIds) out.attached_blob_ids = attachedIds;
  const attachedImages = clean_descriptor_list(value.attached_images, 4);
  if (attachedImages) out.attached_images = attachedImages;
  return Object.keys(out).length > 0 ? out : undefined;
}

/** The surviving fields of an AI message meta, or undefined when none survives. */
export function clean_ai_meta(value: unknown): AiMessageMeta | undefined {
  if (!is_object(value)) return undefined;
  const out: AiMessageMeta = {};
  if (value.ai_surface === 'studio_vessa') out.ai_surface = 'studio_vessa';
  const studio_id = clean_text(value.studio_id, 64);
  if (studio_id) out.studio_id = studio_id;
  const session_id = clean_text(value.session_id, 64);
  if (session_id) out.session_id = session_id;
  if (value.quality_mode === 'premium' || value.quality_mode === 'quality' || value.quality_mode === 'fast') {
    out.quality_mode = value.quality_mode;
  }
  if (out.ai_surface === 'studio_vessa' && (value.studio_intent === 'preset' || value.studio_intent === 'chat')) {
    out.studio_intent = value.studio_intent;
  }
  const studio_context = clean_studio_context(value.studio_context);
  if (studio_context) out.studio_context = studio_context;
  const response_type = clean_text(value.response_type, 64);
  if (response_type) out.response_type = response_type;
  for (const key of ['has_prompt', 'has_negative', 'used_vision'] as const) {
    if (typeof value[key] === 'boolean') out[key] = value[key] as boolean;
  }
  const provider_model = clean_text(value.provider_model, 120);
  if (provider_model) out.provider_model = provider_model;
  if (value.would_charge === null || is_number(value.would_charge)) out.would_charge = value.would_charge as number | null;
  const billable_unit = clean_text(value.billable_unit, 64);
  if (billable_unit) out.billable_unit = billable_unit;
  return Object.keys(out).length > 0 ? out : undefined;
}

const PAYMENT_STATUSES: readonly PaymentStatus[] = ['pending', 'paid', 'expired', 'failed', 'cancelled'];

export function clean_payment_meta(value: unknown): PaymentMeta | null {
  if (!is_object(value)) return null;
  const payment_id = clean_text(value.payment_id);
  const qrc_id = clean_text(value.qrc_id);
  const nspk_link = clean_text(value.nspk_link);
  const purpose = clean_text(value.purpose);
  const amount = value.amount_minor;
  if (!payment_id || !qrc_id || !nspk_link || !purpose) return null;
  if (!Number.isInteger(amount) || (amount as number) < 1) return null;
  if (value.currency !== 'RUB') return null;
  if (!PAYMENT_STATUSES.includes(value.status as PaymentStatus)) return null;
  if (!is_number(value.expires_at)) return null;
  const meta: PaymentMeta = {
    payment_id,
    qrc_id,
    nspk_link,
    purpose,
    amount_minor: amount as number,
    currency: 'RUB',
    status: value.status as PaymentStatus,
    expires_at: value.expires_at,
    paid_at: is_number(value.paid_at) ? value.paid_at : null,
  };
  for (const key of ['created_by_username', 'payer_mobile_number', 'woo_billing_email', 'woo_billing_phone'] as const) {
    const text = clean_text(value[key]);
    if (text) meta[key] = text;
  }
  return meta;
}

function https_link(value: unknown): string | undefined {
  const link = clean_text(value);
  return link && link.startsWith('https://') && link.length <= 2048 ? link : undefined;
}

export function clean_premium_checkout(value: unknown): PremiumCheckoutInfo | null {
  if (!is_object(value)) return null;
  const payment_id = clean_text(value.payment_id);
  if (!payment_id || !UUID_V4.test(payment_id)) return null;
  const status = clean_text(value.status);
  if (status !== 'pending' && status !== 'paid' && status !== 'expired') return null;
  const nspk_link = https_link(value.nspk_link);
  if (!nspk_link) return null;
  const bounded = (n: unknown) => {
    if (!is_number(n)) return undefined;
    const whole = Math.floor(n);
    return whole >= 1 && whole <= 1_000_000 ? whole : undefined;
  };
  const credits = bounded(value.credits);
  const amount_rub = bounded(value.amount_rub);
  if (credits === undefined || amount_rub === undefined) return null;
  const tier_id = clean_text(value.tier_id);
  if (!tier_id || tier_id.length > 64) return null;
  const info: PremiumCheckoutInfo = { payment_id, status, nspk_link, credits, amount_rub, tier_id };
  const receipt_url = https_link(value.receipt_url);
  if (receipt_url) info.receipt_url = receipt_url;
  return info;
}

export function clean_woo_order(value: unknown): WooOrderInfo | null {
  if (!is_object(value)) return null;
  const wc_order_id = clean_text(value.wc_order_id);
  const currency = clean_text(value.currency)?.toUpperCase();
  const purpose_default = clean_text(value.purpose_default);
  if (!wc_order_id || !currency || !purpose_default) return null;
  const unsupported = value.unsupported_currency === true;
  const amount = value.amount_minor;
  let amount_minor: number | null;
  if (Number.isInteger(amount) && (amount as number) >= 1) amount_minor = amount as number;
  else if (unsupported && (amount === null || amount === undefined)) amount_minor = null;
  else return null;
  const order: WooOrderInfo = { wc_order_id, currency, purpose_default, amount_minor };
  if (unsupported) order.unsupported_currency = true;
  return order;
}

/** undefined: invalid; null: absent or null. */
function clean_sbp_offer(value: unknown): SbpOffer | null | undefined {
  if (value === undefined || value === null) return null;
  if (!is_object(value)) return undefined;
  const payment_id = clean_text(value.payment_id);
  const nspk_link = clean_text(value.nspk_link);
  return payment_id && nspk_link ? { payment_id, nspk_link } : undefined;
}

function clean_outreach_email(value: unknown): OutreachEmail | null | undefined {
  if (value === undefined || value === null) return null;
  if (!is_object(value) || value.kind !== 'missed_call') return undefined;
  const sent_at = clean_text(value.sent_at);
  const to = clean_text(value.to);
  return sent_at && to ? { kind: 'missed_call', sent_at, to } : undefined;
}

function clean_sticker_meta(value: unknown): StickerMeta | null {
  if (!is_object(value)) return null;
  const pack_id = clean_text(value.pack_id);
  const sticker_id = clean_text(value.sticker_id);
  return pack_id && sticker_id ? { pack_id, sticker_id } : null;
}

function clean_emoji_meta(value: unknown): EmojiMeta | null {
  if (!is_object(value)) return null;
  const emoji_key = clean_text(value.emoji_key);
  return emoji_key && is_icon_emoji_key(emoji_key) ? { emoji_key } : null;
}

function clean_reaction_meta(value: unknown): ReactionMeta | null {
  if (!is_object(value)) return null;
  const target_msg_id = clean_text(value.target_msg_id);
  const emoji = clean_text(value.emoji);
  const action = value.action;
  if (!target_msg_id || !emoji || (action !== 'add' && action !== 'remove')) return null;
  return { target_msg_id, emoji, action };
}

// ---------------------------------------------------------------------------------------------
// Builders

type ReplyArg = [reply_to?: string | null];

function with_reply(head: Json, reply: ReplyArg): Json {
  // The two-argument forms write no `reply_to` key at all; older readers tell the forms apart.
  return reply.length > 0 ? { ...head, reply_to: reply[0] ?? null } : head;
}

function build(content_type: ContentType, body: string, reply: ReplyArg, attachments: unknown[], tail: Json = {}): string {
  return serialize_envelope({ ...with_reply({ content_type, body }, reply), attachments, ...tail });
}

export function make_text_envelope(text: string, reply_to: string | null = null, meta?: AiMessageMeta): string {
  return build('text', text, [reply_to], [], meta === undefined ? {} : { meta });
}

export function make_image_envelope(caption: string, refs: ImageRef | ImageRef[], ...reply: ReplyArg): string {
  return build('image', caption, reply, Array.isArray(refs) ? refs : [refs]);
}

export function make_file_envelope(caption: string, ref: FileRef | FileRef[], ...reply: ReplyArg): string {
  const first = Array.isArray(ref) ? ref[0] : ref;
  return build('file', caption, reply, first === undefined ? [] : [first]);
}

export function make_voice_envelope(ref: VoiceRef | VoiceRef[], ...reply: ReplyArg): string {
  const first = Array.isArray(ref) ? ref[0] : ref;
  return build('voice', '', reply, first === undefined ? [] : [first]);
}

export function make_sticker_envelope(pack_id: string, sticker_id: string, ...reply: ReplyArg): string {
  return build('sticker', '', reply, [], { meta: { pack_id, sticker_id } });
}

export function make_emoji_envelope(emoji_key: string, ...reply: ReplyArg): string {
  return build('emoji', '', reply, [], { meta: { emoji_key } });
}

export function make_payment_envelope(meta: PaymentMeta, reply_to: string | null = null): string {
  return build('payment', '', [reply_to], [], { meta });
}

export function make_reaction_envelope(target_msg_id: string, emoji: string, action: ReactionAction): string {
  return build('reaction', '', [null], [], { meta: { target_msg_id, emoji, action } });
}

// ---------------------------------------------------------------------------------------------
// Parsing

function parse_json_object(text: unknown): Json | null {
  if (typeof text !== 'string') return null;
  try {
    const value: unknown = JSON.parse(text);
    return is_object(value) ? value : null;
  } catch {
    return null;
  }
}

function string_or_empty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Reads an envelope from its text; null for anything this client cannot show. Never throws. */
export function parse_envelope(text: unknown): MessageEnvelope | null {
  const obj = parse_json_object(text);
  if (!obj) return null;
  const reply_to = normalize_reply(obj.reply_to);
  const attachments = Array.isArray(obj.attachments) ? obj.attachments : [];
  switch (obj.content_type) {
    case 'text': {
      const env: MessageEnvelope = { ...obj, content_type: 'text', body: string_or_empty(obj.body), reply_to, attachments };
      const meta = clean_ai_meta(obj.meta);
      if (meta) env.meta = meta;
      return env;
    }
    case 'system_auto':
      return { content_type: 'system_auto', body: string_or_empty(obj.body), reply_to: null, attachments: [] };
    case 'image':
    case 'file':
    case 'voice':
      return { ...obj, content_type: obj.content_type, body: string_or_empty(obj.body), reply_to, attachments };
    case 'payment': {
      const meta = clean_payment_meta(obj.meta);
      return meta ? { content_type: 'payment', body: '', reply_to, attachments: [], meta } : null;
    }
    case 'sticker': {
      const meta = clean_sticker_meta(obj.meta);
      return meta ? { content_type: 'sticker', body: '', reply_to, attachments: [], meta } : null;
    }
    case 'emoji': {
      const meta = clean_emoji_meta(obj.meta);
      return meta ? { content_type: 'emoji', body: '', reply_to, attachments: [], meta } : null;
    }
    case 'reaction': {
      const meta = clean_reaction_meta(obj.meta);
      return meta ? { ...obj, content_type: 'reaction', body: '', reply_to: null, attachments: [], meta } : null;
    }
    case 'ai_premium_checkout': {
      const info = clean_premium_checkout(obj.ai_premium_checkout);
      if (!info || typeof obj.body !== 'string' || !Array.isArray(obj.attachments) || obj.attachments.length !== 0) return null;
      const env: MessageEnvelope = { content_type: 'ai_premium_checkout', body: '', reply_to, attachments: [], ai_premium_checkout: info };
      const meta = clean_ai_meta(obj.meta);
      if (meta) env.meta = meta;
      return env;
    }
    case 'woocommerce_order': {
      const order = clean_woo_order(obj.order);
      const sbp_offer = clean_sbp_offer(obj.sbp_offer);
      const outreach_email = clean_outreach_email(obj.outreach_email);
      if (!order || sbp_offer === undefined || outreach_email === undefined) return null;
      return {
        content_type: 'woocommerce_order',
        body: string_or_empty(obj.body),
        reply_to,
        attachments: [],
        order,
        sbp_offer,
        outreach_email,
      };
    }
    case 'deleted':
      return { content_type: 'deleted', v: is_number(obj.v) ? obj.v : 1, body: '', reply_to: null, attachments: [] };
    default:
      return null;
  }
}

export function is_deleted_envelope(text: unknown): boolean {
  return parse_envelope(text)?.content_type === 'deleted';
}

export function envelope_reply_target(text: unknown): string | null {
  const env = parse_envelope(text);
  if (!env || env.content_type === 'reaction' || env.content_type === 'deleted') return null;
  return env.reply_to;
}

export function envelope_reaction(text: unknown): ReactionMeta | null {
  const env = parse_envelope(text);
  return env?.content_type === 'reaction' ? (env.meta as ReactionMeta) : null;
}

/** Blob ids worth fetching or pinning: ids of real uploads, never the service's own files. */
export function envelope_blob_ids(text: unknown): string[] {
  const env = parse_envelope(text);
  if (!env || (env.content_type !== 'image' && env.content_type !== 'file' && env.content_type !== 'voice')) return [];
  const ids: string[] = [];
  for (const ref of env.attachments) {
    if (!is_object(ref) || ref.storage === 'service') continue;
    if (typeof ref.blob_id === 'string' && ref.blob_id.length >= 32) ids.push(ref.blob_id);
  }
  return ids;
}

export interface ImageCaption { caption: string; attachment: ImageRefServer; attachments: ImageRefServer[] }
export interface FileCaption { caption: string; attachment: FileRefServer }

function unwrap_text(env: MessageEnvelope | null): MessageEnvelope | null {
  return env?.content_type === 'text' ? parse_envelope(env.body) : null;
}

function image_caption_of(env: MessageEnvelope | null): ImageCaption | null {
  if (env?.content_type !== 'image' || env.attachments.length === 0) return null;
  if (!env.attachments.every(is_server_image_ref)) return null;
  const attachments = env.attachments as ImageRefServer[];
  return { caption: env.body, attachment: attachments[0], attachments };
}

function file_caption_of(env: MessageEnvelope | null): FileCaption | null {
  if (env?.content_type !== 'file' || !is_server_file_ref(env.attachments[0])) return null;
  return { caption: env.body, attachment: env.attachments[0] };
}

/** A topic image envelope (or a text envelope wrapping one) whose references are all topic blobs. */
export function read_image_caption(text: unknown): ImageCaption | null {
  const env = parse_envelope(text);
  return image_caption_of(env) ?? image_caption_of(unwrap_text(env));
}

/** A topic file envelope (or a text envelope wrapping one) whose first reference is a topic blob. */
export function read_file_caption(text: unknown): FileCaption | null {
  const env = parse_envelope(text);
  return file_caption_of(env) ?? file_caption_of(unwrap_text(env));
}

function payment_of(env: MessageEnvelope | null): PaymentMeta | null {
  return env?.content_type === 'payment' ? (env.meta as PaymentMeta) : null;
}

function rebuild_order(env: MessageEnvelope, reply_to: string | null): string {
  return serialize_envelope({
    content_type: 'woocommerce_order',
    body: env.body,
    reply_to,
    attachments: [],
    order: env.order,
    sbp_offer: env.sbp_offer ?? null,
    outreach_email: env.outreach_email ?? null,
  });
}

function rebuild_simple(env: MessageEnvelope, reply_to: string | null): string | null {
  switch (env.content_type) {
    case 'sticker': {
      const meta = env.meta as StickerMeta;
      return make_sticker_envelope(meta.pack_id, meta.sticker_id, reply_to);
    }
    case 'emoji':
      return make_emoji_envelope((env.meta as EmojiMeta).emoji_key, reply_to);
    case 'payment':
      return make_payment_envelope(env.meta as PaymentMeta, reply_to);
    default:
      return null;
  }
}

/**
 * The envelope stored for a topic message, whose body travels either as raw text or as an
 * envelope's JSON and whose reply target travels beside it.
 */
export function rewrap_with_reply(body: string, reply_to: string | null | undefined): string {
  const reply = normalize_reply(reply_to);
  const env = parse_envelope(body);
  if (body.trimStart().startsWith('{') && env?.content_type === 'deleted') return TOMBSTONE;
  if (env?.content_type === 'woocommerce_order') return rebuild_order(env, reply);
  const payment = payment_of(env);
  if (payment) return make_payment_envelope(payment, reply);
  const image = read_image_caption(body);
  if (image) return make_image_envelope(image.caption, image.attachments, reply);
  const file = read_file_caption(body);
  if (file) return make_file_envelope(file.caption, file.attachment, reply);
  if (env?.content_type === 'voice' && is_server_voice_ref(env.attachments[0])) {
    return make_voice_envelope(env.attachments[0], reply);
  }
  if (env) {
    const rebuilt = rebuild_simple(env, reply);
    if (rebuilt) return rebuilt;
  }
  return make_text_envelope(body, reply);
}

/** Brings a stored topic row's text to its canonical topic form; unreadable texts stay as they are. */
export function normalize_topic_plaintext(text: string): string {
  const env = parse_envelope(text);
  if (env) {
    switch (env.content_type) {
      case 'image': {
        const valid = env.attachments.filter(is_server_image_ref);
        return valid.length === 0 ? text : make_image_envelope(env.body, valid, env.reply_to);
      }
      case 'file':
        return is_server_file_ref(env.attachments[0]) ? make_file_envelope(env.body, env.attachments[0], env.reply_to) : text;
      case 'voice':
        return is_server_voice_ref(env.attachments[0]) ? make_voice_envelope(env.attachments[0], env.reply_to) : text;
      case 'sticker':
      case 'emoji':
      case 'payment':
        return rebuild_simple(env, env.reply_to) ?? text;
      case 'woocommerce_order':
        return rebuild_order(env, env.reply_to);
      case 'text': {
        const inner = parse_envelope(env.body);
        const payment = payment_of(inner);
        if (payment) return make_payment_envelope(payment, env.reply_to);
        const image = image_caption_of(inner);
        if (image) return make_image_envelope(image.caption, image.attachments, env.reply_to);
        const file = file_caption_of(inner);
        if (file) return make_file_envelope(file.caption, file.attachment, env.reply_to);
        return text;
      }
      default:
        break;
    }
  }
  const image = read_image_caption(text);
  if (image) return make_image_envelope(image.caption, image.attachments, null);
  const payment = payment_of(parse_envelope(text)) ?? payment_of(unwrap_text(parse_envelope(text)));
  if (payment) return make_payment_envelope(payment, null);
  const file = read_file_caption(text);
  if (file) return make_file_envelope(file.caption, file.attachment, null);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Preview and search texts

const ruNumber = new Intl.NumberFormat('ru-RU');
const ruMoney = new Intl.NumberFormat('ru-RU', { minimumFractionDigits: 0, maximumFractionDigits: 2 });

export function envelope_preview_text(text: string): string {
  const env = parse_envelope(text);
  if (!env) {
    const obj = parse_json_object(text);
    return obj && typeof obj.body === 'string' ? obj.body : text;
  }
  switch (env.content_type) {
    case 'text': {
      if (env.body.trimStart().startsWith('{')) {
        const inner = parse_envelope(env.body);
        if (inner?.content_type === 'text') return inner.body;
      }
      return env.body;
    }
    case 'system_auto':
    case 'image':
    case 'file':
      return env.body;
    case 'voice':
      return '';
    case 'payment':
      return (env.meta as PaymentMeta).purpose;
    case 'ai_premium_checkout':
      return `Пополнение ¤ — ${ruNumber.format(env.ai_premium_checkout!.amount_rub)} ₽`;
    case 'woocommerce_order':
      return env.body.trim() || 'Заказ WooCommerce';
    case 'sticker': {
      const meta = env.meta as StickerMeta;
      return sticker_label(meta.pack_id, meta.sticker_id);
    }
    case 'emoji':
      return icon_emoji_label((env.meta as EmojiMeta).emoji_key);
    case 'reaction':
      return 'Реакция';
    case 'deleted':
      return 'Сообщение удалено';
  }
}

export function envelope_list_preview(text: string): string {
  const env = parse_envelope(text);
  switch (env?.content_type) {
    case 'deleted':
      return 'Сообщение удалено';
    case 'image': {
      const caption = env.body.trim();
      if (caption) return caption;
      return env.attachments.length > 1 ? `Фото (${env.attachments.length})` : 'Фото';
    }
    case 'file': {
      const caption = env.body.trim();
      if (caption) return caption;
      const first = env.attachments[0];
      return is_file_ref(first) && typeof first.filename === 'string' ? first.filename : 'Файл';
    }
    case 'voice':
      return '🎤 Голосовое';
    case 'payment': {
      const meta = env.meta as PaymentMeta;
      return `Оплата ${ruMoney.format(meta.amount_minor / 100)} ${meta.currency}`;
    }
    case 'ai_premium_checkout': {
      const info = env.ai_premium_checkout!;
      return `Пополнение ¤ — ${info.credits} кр. · ${ruNumber.format(info.amount_rub)} ₽`;
    }
    case 'woocommerce_order':
      return env.body.trim().split('\n')[0] || 'Заказ WooCommerce';
    case 'sticker': {
      const meta = env.meta as StickerMeta;
      return `🎨 ${sticker_label(meta.pack_id, meta.sticker_id)}`;
    }
    case 'emoji':
      return `◌ ${icon_emoji_label((env.meta as EmojiMeta).emoji_key)}`;
    case 'reaction':
      return 'Реакция';
    default:
      return envelope_preview_text(text).trim() || '…';
  }
}

const TYPE_PREFIX = '{"content_type":"';

function starts_as(text: string, type: ContentType): boolean {
  return text.startsWith(`${TYPE_PREFIX}${type}"`);
}

/** Text searched for a stored body. Relies on the compact form with `content_type` first. */
export function message_search_text(text: string): string {
  if (!text.startsWith(TYPE_PREFIX)) return text;
  if (starts_as(text, 'deleted')) return '';
  const env = parse_envelope(text);
  if (!env) return text;
  switch (env.content_type) {
    case 'payment': {
      const meta = env.meta as PaymentMeta;
      return [meta.purpose, meta.status, `${(meta.amount_minor / 100).toFixed(2)} RUB`].join(' ');
    }
    case 'image':
      return env.body;
    case 'file': {
      const first = env.attachments[0];
      const filename = is_object(first) && typeof first.filename === 'string' ? first.filename : '';
      return [env.body, filename].join(' ');
    }
    case 'voice':
      return '';
    case 'sticker': {
      const id = (env.meta as StickerMeta).sticker_id;
      return id ? `Стикер ${id}` : 'Стикер';
    }
    case 'emoji': {
      const key = (env.meta as EmojiMeta).emoji_key;
      return key ? `Эмодзи ${key}` : 'Эмодзи';
    }
    case 'woocommerce_order':
      return env.body;
    default:
      return text;
  }
}

function is_word_char(ch: string | undefined): boolean {
  return ch !== undefined && /[a-z0-9_]/.test(ch);
}

/** Whether a topic body mentions "@name", with the name standing alone. */
export function mentions_user(body: string, username: string): boolean {
  const name = username.trim().toLowerCase();
  if (!name) return false;
  const haystack = message_search_text(body).toLowerCase();
  const needle = `@${name}`;
  for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + 1)) {
    if (!is_word_char(haystack[at - 1]) && !is_word_char(haystack[at + needle.length])) return true;
  }
  return false;
}
