// The meta records of envelopes, cleaned on read: unknown or malformed fields are dropped and
// texts are cut to their limits, so a hostile envelope cannot smuggle anything past the readers.
import { is_icon_emoji_key } from '../catalogue';
import type {
  AiMessageMeta,
  EmojiMeta,
  ImageDescriptor,
  OutreachEmail,
  PaymentMeta,
  PaymentStatus,
  PremiumCheckoutInfo,
  ReactionMeta,
  SbpOffer,
  StickerMeta,
  StudioContext,
  WooOrderInfo,
} from './types';
import { clean_text, is_number, is_object, type Json } from './values';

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
export function clean_sbp_offer(value: unknown): SbpOffer | null | undefined {
  if (value === undefined || value === null) return null;
  if (!is_object(value)) return undefined;
  const payment_id = clean_text(value.payment_id);
  const nspk_link = clean_text(value.nspk_link);
  return payment_id && nspk_link ? { payment_id, nspk_link } : undefined;
}

export function clean_outreach_email(value: unknown): OutreachEmail | null | undefined {
  if (value === undefined || value === null) return null;
  if (!is_object(value) || value.kind !== 'missed_call') return undefined;
  const sent_at = clean_text(value.sent_at);
  const to = clean_text(value.to);
  return sent_at && to ? { kind: 'missed_call', sent_at, to } : undefined;
}

export function clean_sticker_meta(value: unknown): StickerMeta | null {
  if (!is_object(value)) return null;
  const pack_id = clean_text(value.pack_id);
  const sticker_id = clean_text(value.sticker_id);
  return pack_id && sticker_id ? { pack_id, sticker_id } : null;
}

export function clean_emoji_meta(value: unknown): EmojiMeta | null {
  if (!is_object(value)) return null;
  const emoji_key = clean_text(value.emoji_key);
  return emoji_key && is_icon_emoji_key(emoji_key) ? { emoji_key } : null;
}

export function clean_reaction_meta(value: unknown): ReactionMeta | null {
  if (!is_object(value)) return null;
  const target_msg_id = clean_text(value.target_msg_id);
  const emoji = clean_text(value.emoji);
  const action = value.action;
  if (!target_msg_id || !emoji || (action !== 'add' && action !== 'remove')) return null;
  return { target_msg_id, emoji, action };
}
