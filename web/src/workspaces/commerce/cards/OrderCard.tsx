// The card of a shop order in a topic (`order_card`): the order as the shop described it, the mail
// to a customer nobody reached by phone, and a payment link for the order.
import type { WooOrderInfo } from '../../../messaging';
import { topic_of_row } from './cardRules';
import { OrderEmailPanel } from './OrderEmailPanel';
import { OrderPaymentLink } from './OrderPaymentLink';
import { order_customer_email } from './orderRules';
import type { MessageCardProps } from './PaymentCard';
import '../CommerceControls.css';
import './CommerceCards.css';

const SENT_TIME = new Intl.DateTimeFormat('ru-RU', { dateStyle: 'short', timeStyle: 'short' });

function sent_time(iso: string): string {
  const ms = Date.parse(iso);
  return Number.isFinite(ms) ? SENT_TIME.format(new Date(ms)) : iso;
}

export function OrderCard({ envelope, row }: MessageCardProps) {
  const order = envelope.order as WooOrderInfo;
  const topic = topic_of_row(row);
  const sent = envelope.outreach_email ?? null;
  const email = order_customer_email(envelope.body);
  const message = topic ? { ...topic, messageId: row.id } : null;
  return (
    <div className="order-card" data-order-id={order.wc_order_id}>
      <div className="order-card__text" dir="auto">
        {envelope.body}
      </div>
      {sent ? (
        <div className="order-card__sent">
          Письмо отправлено {sent_time(sent.sent_at)} → {sent.to}
        </div>
      ) : null}
      {message ? (
        <>
          {email ? <OrderEmailPanel message={message} /> : <div className="order-card__hint">Нет email в заказе — письмо недоступно.</div>}
          <OrderPaymentLink message={message} order={order} offer={envelope.sbp_offer ?? null} />
        </>
      ) : null}
    </div>
  );
}
