import { describe, expect, it } from 'vitest';
import type { PaymentMeta } from '../../../messaging';
import { amount_label, payment_time_line, requester_line } from './cardRules';
import { bank_state_for_orders, kassa_ready } from './moduleReadiness';
import { normalize_order_purpose, order_amount_rub, order_customer_email } from './orderRules';
import { initial_fiscal_draft, lock_for, parse_fiscal_draft, receipt_badge, receipt_request_of, RECEIPT_LOCK_MS, type FiscalDraft } from './receiptRules';

// Intl writes a no-break space between thousands.
const nbsp = (text: string) => text.replace(/(\d) (\d)/g, '$1\u00a0$2');

describe('the payment card lines', () => {
  it.each([
    [50000, '500 RUB'],
    [150050, nbsp('1 500,5 RUB')],
    [1, '0,01 RUB'],
    [99_999_999_999, nbsp('999 999 999,99 RUB')],
  ])('shows %i kopecks as %s', (minor, label) => {
    expect(amount_label(minor, 'RUB')).toBe(label);
  });

  it('says until when a link works, when it was paid, and until when an old one was active', () => {
    const at = Date.UTC(2026, 11, 17, 9, 5);
    expect(payment_time_line({ status: 'pending', expires_at: at, paid_at: null })).toMatch(/^Ссылка действует до 17 дек\./);
    expect(payment_time_line({ status: 'paid', expires_at: at, paid_at: at })).toMatch(/^Платёж подтверждён 17 дек\./);
    expect(payment_time_line({ status: 'expired', expires_at: at, paid_at: null })).toMatch(/^QR был активен до /);
    expect(payment_time_line({ status: 'paid', expires_at: at, paid_at: null })).toBeNull();
    expect(payment_time_line({ status: 'pending', expires_at: 0, paid_at: null })).toBeNull();
  });

  it.each([
    ['anna', 'Запросил: @anna'],
    ['unknown', null],
    ['  ', null],
    [undefined, null],
  ])('names the requester %j', (name, line) => {
    expect(requester_line(name)).toBe(line);
  });
});

describe('the order card rules', () => {
  it.each([
    ['Заказ №12\nEmail: a@b.ru\nТелефон: +7', 'a@b.ru'],
    ['EMAIL:   Mixed@Case.ru  \nemail: second@b.ru', 'Mixed@Case.ru'],
    ['Заказ №12\nТелефон: +7', null],
    ['Email:\nEmail: later@b.ru', 'later@b.ru'],
    ['Контакт Email: a@b.ru', null],
  ])('reads the customer e-mail of %j', (text, email) => {
    expect(order_customer_email(text)).toBe(email);
  });

  it.each([
    ['Оплата заказа  №512', 'Заказ №512'],
    ['Оплата заказа 512', 'Заказ №512'],
    ['  Заказ №7 ', 'Заказ №7'],
    ['заказ woocommerce', 'заказ woocommerce'],
    ['', ''],
    ['№44', 'Заказ №44'],
    ['Подарочный набор', 'Заказ №Подарочный набор'],
  ])('names the payment of the purpose %j %j', (raw, purpose) => {
    expect(normalize_order_purpose(raw)).toBe(purpose);
  });

  it.each([
    ['1 499,60', 1500],
    ['1\u00a0499.4', 1499],
    ['1', 1],
    ['0,4', null],
    ['-5', null],
    ['abc', null],
    ['', null],
    ['1e400', null],
  ])('takes %j as %s whole roubles', (typed, roubles) => {
    expect(order_amount_rub(typed)).toBe(roubles);
  });

  it('needs a ready bank and a chosen topic before offering a payment link', () => {
    const status = (integration: { status: string } | null, configured: boolean, topic: string | null) =>
      ({ integration, config: { configured, defaultSbpTopicId: topic } }) as Parameters<typeof bank_state_for_orders>[0];
    expect(bank_state_for_orders(status({ status: 'enabled' }, true, 't'))).toBe('ready');
    expect(bank_state_for_orders(status({ status: 'disabled' }, true, 't'))).toBe('not-ready');
    expect(bank_state_for_orders(status({ status: 'enabled' }, false, 't'))).toBe('not-ready');
    expect(bank_state_for_orders(status({ status: 'enabled' }, true, null))).toBe('no-default-topic');
    expect(bank_state_for_orders(null)).toBe('no-default-topic');
    expect(kassa_ready({ integration: null, config: { configured: true } } as Parameters<typeof kassa_ready>[0])).toBe(false);
  });
});

const PAYMENT = { payment_id: 'p-1', amount_minor: 125050, purpose: 'Консультация', woo_billing_email: 'shop@b.ru' } as PaymentMeta;
const draft = (change: Partial<FiscalDraft> = {}): FiscalDraft => ({ contact: 'a@b.ru', itemLabel: 'Консультация', amountRub: '12,5', expanded: true, lockUntil: null, ...change });
const TOPIC = { workspaceId: 'w', topicId: 't' };

describe('the receipt form', () => {
  it('starts from the payment, and keeps what the stored draft says', () => {
    expect(initial_fiscal_draft(null, PAYMENT)).toEqual({ contact: 'shop@b.ru', itemLabel: 'Консультация', amountRub: '1250.5', expanded: false, lockUntil: null });
    const stored = draft({ contact: ' ', itemLabel: 'Своё', lockUntil: 42 });
    expect(initial_fiscal_draft(stored, PAYMENT)).toEqual({ contact: 'shop@b.ru', itemLabel: 'Своё', amountRub: '12,5', expanded: true, lockUntil: 42 });
  });

  it.each([
    ['not JSON', '{'],
    ['an array', '[]'],
    ['a wrong type', JSON.stringify({ ...draft(), expanded: 'yes' })],
    ['a lock that is no number', JSON.stringify({ ...draft(), lockUntil: '9999999999999' })],
    ['markup where a draft belongs', '<img src=x onerror=alert(1)>'],
  ])('reads %s as no draft', (_name, text) => {
    expect(parse_fiscal_draft(text)).toBeNull();
  });

  it('sends twelve and a half typed with a comma as 1250 kopecks, the contact by its kind', () => {
    expect(receipt_request_of(draft(), TOPIC, 'p-1')).toEqual({
      workspaceId: 'w',
      topicId: 't',
      sbpPaymentId: 'p-1',
      amountMinor: 1250,
      itemLabel: 'Консультация',
      customerEmail: 'a@b.ru',
      customerPhone: null,
    });
    expect(receipt_request_of(draft({ contact: ' +79001234567 ' }), TOPIC, 'p-1')).toMatchObject({ customerEmail: null, customerPhone: '+79001234567' });
  });

  it.each([
    [{ itemLabel: '  ', amountRub: '0', contact: '' }, 'Укажите назначение'],
    [{ amountRub: '0', contact: '' }, 'Укажите корректную сумму'],
    [{ amountRub: 'десять' }, 'Укажите корректную сумму'],
    [{ amountRub: '-3' }, 'Укажите корректную сумму'],
    [{ amountRub: '' }, 'Укажите корректную сумму'],
    [{ contact: '   ' }, 'Укажите email или телефон'],
  ])('refuses %j with the first failed check', (change, text) => {
    expect(receipt_request_of(draft(change), TOPIC, 'p-1')).toBe(text);
  });

  it('locks for two minutes after a queued answer, and a later poll extends the lock', () => {
    const queued = { id: 'r', status: 'queued', receiptUrl: null, updatedAt: 1_000 };
    expect(lock_for(queued, null, 5_000, true)).toBe(5_000 + RECEIPT_LOCK_MS);
    expect(lock_for({ ...queued, updatedAt: 90_000 }, 5_000 + RECEIPT_LOCK_MS, 0, false)).toBe(90_000 + RECEIPT_LOCK_MS);
    expect(lock_for({ ...queued, updatedAt: 1_000 }, 5_000 + RECEIPT_LOCK_MS, 0, false)).toBe(5_000 + RECEIPT_LOCK_MS);
    expect(lock_for({ ...queued, status: 'processed' }, 99, 0, false)).toBeNull();
    expect(lock_for({ ...queued, updatedAt: null }, 7, 0, false)).toBe(7);
  });

  it('badges the receipt by what is known', () => {
    const none = { isDone: false, isQueued: false, isRequesting: false, isLocked: false };
    expect(receipt_badge(none)).toBe('Нет чека');
    expect(receipt_badge({ ...none, isLocked: true })).toBe('В обработке');
    expect(receipt_badge({ ...none, isRequesting: true })).toBe('В обработке');
    expect(receipt_badge({ ...none, isQueued: true, isDone: true })).toBe('Чек сформирован');
  });
});
