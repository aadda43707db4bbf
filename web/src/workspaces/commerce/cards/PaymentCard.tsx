// The card of a payment in a topic (`payment_card`): its state, amount and purpose, who asked for
// it and until when the link works, the link to copy, and once it is paid the receipt part.
import type { LocalMessageRow, MessageEnvelope, PaymentMeta } from '../../../messaging';
import { amount_label, payment_status_label, payment_time_line, requester_line, topic_of_row } from './cardRules';
import { copy_text } from './copyText';
import { ReceiptPart } from './ReceiptPart';
import { useTransientText } from './useTransientText';
import '../CommerceControls.css';
import './CommerceCards.css';

export type MessageCardProps = { envelope: MessageEnvelope; row: LocalMessageRow };

const COPIED_MS = 1400;

export function PaymentCard({ envelope, row }: MessageCardProps) {
  const payment = envelope.meta as PaymentMeta;
  const topic = topic_of_row(row);
  const [notice, showNotice] = useTransientText(COPIED_MS);
  const timeLine = payment_time_line(payment);
  const requester = requester_line(payment.created_by_username);
  const copy = async () => showNotice((await copy_text(payment.nspk_link)) ? 'Ссылка скопирована' : 'Не удалось скопировать ссылку оплаты');
  return (
    <div className={`payment-card payment-card--${payment.status}`} data-payment-id={payment.payment_id}>
      <div className="payment-card__head">
        <span className="payment-card__title">Оплата через СБП</span>
        <span className="commerce-badge payment-card__status">{payment_status_label(payment.status)}</span>
      </div>
      <div className="payment-card__amount">{amount_label(payment.amount_minor, payment.currency)}</div>
      <div className="payment-card__purpose" dir="auto">
        {payment.purpose}
      </div>
      {requester ? <div className="payment-card__line">{requester}</div> : null}
      {timeLine ? <div className="payment-card__line">{timeLine}</div> : null}
      <div className="payment-card__actions">
        <button type="button" className="commerce-button" onClick={() => void copy()}>
          Копировать ссылку
        </button>
        {notice ? (
          <span className="payment-card__notice" role="status">
            {notice}
          </span>
        ) : null}
      </div>
      {payment.status === 'paid' && topic ? <ReceiptPart payment={payment} topic={topic} /> : null}
    </div>
  );
}
