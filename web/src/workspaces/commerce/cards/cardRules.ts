// What the payment and order cards say: labels of a payment's state, amounts and times in
// Russian, and where in a workspace a card's message lives.
import { parse_topic_key, type LocalMessageRow, type PaymentStatus } from '../../../messaging';

const STATUS_LABELS: Readonly<Record<PaymentStatus, string>> = {
  pending: 'Ожидает оплату',
  paid: 'Оплачено',
  expired: 'Истекло',
  failed: 'Ошибка оплаты',
  cancelled: 'Отменено',
};

export function payment_status_label(status: PaymentStatus): string {
  return STATUS_LABELS[status];
}

const AMOUNT = new Intl.NumberFormat('ru-RU', { maximumFractionDigits: 2 });

/** "1 500,5 RUB": kopecks as roubles with up to two decimals, then the currency. */
export function amount_label(amountMinor: number, currency: string): string {
  return `${AMOUNT.format(amountMinor / 100)} ${currency}`;
}

const CARD_TIME = new Intl.DateTimeFormat('ru-RU', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });

/** Day, short month, hours and minutes: "17 дек., 14:05". */
export function card_time(ms: number): string {
  return CARD_TIME.format(new Date(ms));
}

export type PaymentTimes = { status: PaymentStatus; expires_at: number; paid_at: number | null };

/** The card's time line, or null when it has nothing to say. */
export function payment_time_line(payment: PaymentTimes): string | null {
  if (payment.status === 'paid') return payment.paid_at !== null ? `Платёж подтверждён ${card_time(payment.paid_at)}` : null;
  if (!(payment.expires_at > 0)) return null;
  return payment.status === 'pending' ? `Ссылка действует до ${card_time(payment.expires_at)}` : `QR был активен до ${card_time(payment.expires_at)}`;
}

/** "Запросил: @name", unless the name is absent or "unknown". */
export function requester_line(username: string | undefined): string | null {
  const name = username?.trim();
  return name && name !== 'unknown' ? `Запросил: @${name}` : null;
}

export type CardTopic = { workspaceId: string; topicId: string };

/** The workspace topic a message belongs to, or null outside topics. */
export function topic_of_row(row: LocalMessageRow): CardTopic | null {
  return parse_topic_key(row.peerId);
}
