// The payment calls the slash commands and the cards make: payments, payment links of orders,
// /pay permissions, the composer's hint flags, and fiscal receipts.
import { as_record, type JsonRecord } from '../../../session';
import { payments_call, required } from './commerceCall';
import { normalize_modules, normalize_permission, normalize_receipt, normalize_slash_flags, type FiscalReceipt, type IntegrationModule, type PaymentPermission, type SlashHintFlags } from './records';

/** At most one of them, only when the user named a contact. */
export type PaymentRequest = { workspaceId: string; topicId: string; amountRub: number; purpose: string; customerEmail?: string; customerPhone?: string };

/** /pay and /pay-test; the card arrives as a topic message of its own. */
export async function create_payment(request: PaymentRequest, isTest: boolean): Promise<JsonRecord> {
  const body = await payments_call(isTest ? '/api/payments/create-test' : '/api/payments/create', { method: 'POST', json: request });
  return required(as_record(body.payment));
}

export type OrderOffer = { payment_id: string; nspk_link: string };

export async function create_order_payment_link(request: {
  workspaceId: string;
  orderTopicId: string;
  messageId: string;
  amountRub: number;
  purpose: string;
}): Promise<OrderOffer> {
  const body = await payments_call('/api/payments/woocommerce-order/sbp', { method: 'POST', json: request });
  const offer = as_record(body.sbp_offer);
  const paymentId = offer?.payment_id;
  const link = offer?.nspk_link;
  if (!as_record(body.payment) || typeof paymentId !== 'string' || typeof link !== 'string') return required<OrderOffer>(null);
  return { payment_id: paymentId, nspk_link: link };
}

type TopicOf = { workspaceId: string; topicId: string };

export async function fetch_slash_flags(topic: TopicOf, signal?: AbortSignal): Promise<SlashHintFlags> {
  return normalize_slash_flags(await payments_call('/api/payments/slash-hints', { query: topic, signal }));
}

export async function list_payment_permissions(topic: TopicOf): Promise<PaymentPermission[]> {
  const body = await payments_call('/api/payments/permissions', { query: topic });
  return Array.isArray(body.permissions) ? body.permissions.map(normalize_permission).filter((p): p is PaymentPermission => p !== null) : [];
}

export async function allow_payments(topic: TopicOf, username: string): Promise<PaymentPermission> {
  const body = await payments_call('/api/payments/permissions/allow', { method: 'POST', json: { ...topic, username } });
  return required(normalize_permission(body.permission));
}

export async function deny_payments(topic: TopicOf, username: string): Promise<void> {
  await payments_call('/api/payments/permissions/deny', { method: 'POST', json: { ...topic, username } });
}

export type ReceiptRequest = TopicOf & {
  sbpPaymentId?: string;
  amountMinor: number;
  itemLabel: string;
  customerEmail: string | null;
  customerPhone: string | null;
  testMode?: true;
};

export async function create_fiscal_receipt(request: ReceiptRequest): Promise<FiscalReceipt> {
  const body = await payments_call('/api/payments/fiscal-receipt/create', { method: 'POST', json: request });
  return required(normalize_receipt(body.receipt));
}

/** The receipt of a payment, or null while it has none. */
export async function fetch_receipt_of_payment(paymentId: string, signal?: AbortSignal): Promise<FiscalReceipt | null> {
  const body = await payments_call('/api/payments/fiscal-receipt/by-payment', { query: { paymentId }, signal });
  return normalize_receipt(body.receipt);
}

export type PaymentModuleKey = 'tochka' | 'cloudkassir';

/** The integration manager's switch of a module for a workspace named by name, slug or id. */
export async function switch_module(module: PaymentModuleKey, action: 'enable' | 'disable', workspace: string): Promise<IntegrationModule> {
  const body = await payments_call(`/api/payments/integrations/${module}/${action}`, { method: 'POST', json: { workspace } });
  const [integration] = normalize_modules([body.integration]);
  return required(integration);
}

export async function list_modules(module: PaymentModuleKey): Promise<IntegrationModule[]> {
  return normalize_modules((await payments_call(`/api/payments/integrations/${module}/list`)).integrations);
}
