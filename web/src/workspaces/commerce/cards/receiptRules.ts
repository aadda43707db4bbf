// The receipt part of a paid payment card: the form's draft kept in local storage (so a lock
// survives a reload), its checks, the request it sends, and the state its badge shows.
import type { PaymentMeta } from '../../../messaging';
import type { FiscalReceipt } from '../api/records';
import type { ReceiptRequest } from '../api/paymentsApi';
import type { CardTopic } from './cardRules';

/** How long a receipt in the register's queue keeps the form locked. */
export const RECEIPT_LOCK_MS = 2 * 60 * 1000;

export type FiscalDraft = { contact: string; itemLabel: string; amountRub: string; expanded: boolean; lockUntil: number | null };

export function fiscal_draft_key(topic: CardTopic | null, paymentId: string): string {
  return `quen:fiscal-draft:${topic?.workspaceId ?? 'none'}:${topic?.topicId ?? 'none'}:${paymentId}`;
}

/** The stored draft; anything malformed reads as absent. */
export function parse_fiscal_draft(text: string | null): FiscalDraft | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const { contact, itemLabel, amountRub, expanded, lockUntil } = value as Record<string, unknown>;
  if (typeof contact !== 'string' || typeof itemLabel !== 'string' || typeof amountRub !== 'string' || typeof expanded !== 'boolean') return null;
  const lock = typeof lockUntil === 'number' && Number.isFinite(lockUntil) ? lockUntil : null;
  if (lockUntil !== null && lockUntil !== undefined && lock === null) return null;
  return { contact, itemLabel, amountRub, expanded, lockUntil: lock };
}

export function read_fiscal_draft(key: string): FiscalDraft | null {
  try {
    return parse_fiscal_draft(localStorage.getItem(key));
  } catch {
    return null;
  }
}

export function write_fiscal_draft(key: string, draft: FiscalDraft): void {
  try {
    localStorage.setItem(key, JSON.stringify(draft));
  } catch {
    // A full or closed storage only loses the draft.
  }
}

const blank = (text: string | undefined): boolean => !text || text.trim() === '';

/** The form as the card first shows it: the draft's values where it has them, else the payment's. */
export function initial_fiscal_draft(stored: FiscalDraft | null, payment: PaymentMeta): FiscalDraft {
  const contact = !blank(stored?.contact) ? stored!.contact : (payment.woo_billing_email ?? payment.woo_billing_phone ?? '');
  return {
    contact,
    itemLabel: !blank(stored?.itemLabel) ? stored!.itemLabel : payment.purpose,
    amountRub: !blank(stored?.amountRub) ? stored!.amountRub : String(payment.amount_minor / 100),
    expanded: stored?.expanded ?? false,
    lockUntil: stored?.lockUntil ?? null,
  };
}

/** The request the form sends, or the text that refuses it (in the Part's order of checks). */
export function receipt_request_of(draft: FiscalDraft, topic: CardTopic, paymentId: string): ReceiptRequest | string {
  const itemLabel = draft.itemLabel.trim();
  if (itemLabel === '') return 'Укажите назначение';
  const amount = Number(draft.amountRub.trim().replace(',', '.'));
  if (draft.amountRub.trim() === '' || !Number.isFinite(amount) || amount <= 0) return 'Укажите корректную сумму';
  const contact = draft.contact.trim();
  if (contact === '') return 'Укажите email или телефон';
  const isEmail = contact.includes('@');
  return {
    ...topic,
    sbpPaymentId: paymentId,
    amountMinor: Math.round(amount * 100),
    itemLabel,
    customerEmail: isEmail ? contact : null,
    customerPhone: isEmail ? null : contact,
  };
}

/** Until when a receipt still in the register's queue locks the form; null when it does not. */
export function lock_for(receipt: FiscalReceipt, current: number | null, now: number, fromAnswer: boolean): number | null {
  if (receipt.status === 'processed') return null;
  if (fromAnswer) return now + RECEIPT_LOCK_MS;
  if ((receipt.status === 'pending' || receipt.status === 'queued') && receipt.updatedAt !== null) {
    return Math.max(current ?? 0, receipt.updatedAt + RECEIPT_LOCK_MS);
  }
  return current;
}

export type ReceiptBadge = 'Чек сформирован' | 'В обработке' | 'Нет чека';

export function receipt_badge(facts: { isDone: boolean; isQueued: boolean; isRequesting: boolean; isLocked: boolean }): ReceiptBadge {
  if (facts.isDone) return 'Чек сформирован';
  if (facts.isQueued || facts.isRequesting || facts.isLocked) return 'В обработке';
  return 'Нет чека';
}
