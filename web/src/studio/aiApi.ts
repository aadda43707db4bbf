// The AI credit calls: the usage and price list, buying credits (a checkout and its status),
// and upscaling a picture of the bot chat.
import { api_path, rest_call } from '../session';
import { normalize_ai_usage, type AiUsage } from './aiUsage';
import { LONG_CALL_MS, with_time_limit } from './longCalls';

export async function load_ai_usage(surface?: string): Promise<AiUsage> {
  const { body } = await rest_call('/api/ai/usage', { label: 'ai usage', query: { surface: surface || undefined } });
  return normalize_ai_usage(body);
}

export type PremiumCheckoutStatus = 'pending' | 'paid' | 'expired';

export type PremiumCheckoutInfo = {
  payment_id: string;
  status: PremiumCheckoutStatus | string;
  nspk_link: string;
  credits: number;
  amount_rub: number;
  tier_id: string;
  /** ms; 0 when the service did not say. */
  expires_at: number;
  paid_at: number | null;
  receipt_url: string | null;
  /** The checkout message posted into the chat; only in a create answer. */
  message_id?: string | null;
};

export type CheckoutRequest = {
  tierId: string;
  studioId?: string;
  sessionId?: string;
  inlineCheckout?: boolean;
};

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);
const number = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export async function create_premium_checkout(request: CheckoutRequest): Promise<PremiumCheckoutInfo> {
  const json: Record<string, unknown> = { tierId: request.tierId.trim() };
  const studioId = request.studioId?.trim();
  const sessionId = request.sessionId?.trim();
  if (studioId || sessionId) {
    json.meta = { ai_surface: 'studio_vessa', ...(studioId ? { studio_id: studioId } : {}), ...(sessionId ? { session_id: sessionId } : {}) };
  }
  if (request.inlineCheckout) json.inline_checkout = true;
  const { body } = await rest_call('/api/ai/premium/checkout', { method: 'POST', json, label: 'premium checkout' });
  const paymentId = text(body.payment_id);
  const link = text(body.nspk_link);
  const status = text(body.status);
  if (!paymentId || !link || !status) throw new Error('invalid premium checkout response');
  return {
    payment_id: paymentId,
    status,
    nspk_link: link,
    message_id: text(body.message_id),
    credits: number(body.credits),
    amount_rub: number(body.amount_rub),
    expires_at: number(body.expires_at),
    tier_id: text(body.tier_id) ?? '',
    paid_at: null,
    receipt_url: null,
  };
}

export async function get_premium_checkout(paymentId: string): Promise<PremiumCheckoutInfo> {
  const id = paymentId.trim();
  if (!id) throw new Error('payment_id required');
  const { body } = await rest_call(api_path`/api/ai/premium/checkout/${id}`, { label: 'premium checkout status' });
  const answerId = text(body.payment_id);
  const status = text(body.status);
  if (!answerId || !status) throw new Error('invalid premium checkout status');
  return {
    payment_id: answerId,
    status,
    nspk_link: text(body.nspk_link) ?? '',
    credits: number(body.credits),
    amount_rub: number(body.amount_rub),
    tier_id: text(body.tier_id) ?? '',
    expires_at: number(body.expires_at),
    paid_at: typeof body.paid_at === 'number' && Number.isFinite(body.paid_at) ? body.paid_at : null,
    receipt_url: text(body.receipt_url),
  };
}

export const UPSCALE_TIMEOUT_TEXT =
  'Сервер слишком долго не ответил, клиент прервал ожидание. Если изображение всё же появилось в чате, генерация на сервере завершилась.';

export type ChatUpscaleRequest = {
  sourceMessageId: string;
  factor: 2 | 3 | 4;
  outputFormat: 'png' | 'jpeg';
  backend: string;
};

/** The id of the bot message that will carry the larger picture. */
export async function upscale_chat_image(request: ChatUpscaleRequest): Promise<string> {
  const { body } = await with_time_limit(
    LONG_CALL_MS,
    (signal) =>
      rest_call('/api/ai/image-upscale', {
        method: 'POST',
        signal,
        label: 'image-upscale',
        json: {
          source_message_id: request.sourceMessageId.trim(),
          upscale_factor: `x${request.factor}`,
          output_format: request.outputFormat,
          upscale_backend: request.backend,
        },
        errorText: (failure, label) => failure.message ?? failure.code ?? `${label} (${failure.status})`,
      }),
    UPSCALE_TIMEOUT_TEXT,
  );
  const id = text(body.message_id);
  if (!id) throw new Error('нет message_id');
  return id;
}
