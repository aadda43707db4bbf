// The envelope's records: content types, attachment references and the meta records.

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

export interface ImageCaption { caption: string; attachment: ImageRefServer; attachments: ImageRefServer[] }
export interface FileCaption { caption: string; attachment: FileRefServer }
