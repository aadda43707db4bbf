// The owner's integration settings: the bank's and the cash register's status and credentials,
// the default topic for order payments, the shop and site-form bindings, and the outreach mail
// of an order.
import type { OutreachEmail } from '../../../messaging';
import { as_record } from '../../../session';
import { binding_path, payments_call, required, shop_call } from './commerceCall';
import type { ShopCallFamily } from './errorTexts';
import {
  normalize_bank_status,
  normalize_binding,
  normalize_bindings,
  normalize_kassa_status,
  normalize_outreach,
  type BankStatus,
  type KassaStatus,
  type WebhookBinding,
} from './records';

export async function fetch_bank_status(workspaceId: string, signal?: AbortSignal): Promise<BankStatus> {
  return normalize_bank_status(await payments_call('/api/payments/integrations/tochka/status', { query: { workspaceId }, signal }), workspaceId);
}

export async function fetch_kassa_status(workspaceId: string, signal?: AbortSignal): Promise<KassaStatus> {
  return normalize_kassa_status(await payments_call('/api/payments/integrations/cloudkassir/status', { query: { workspaceId }, signal }), workspaceId);
}

export type BankCredentials = {
  workspaceId: string;
  merchantId: string;
  accountId: string;
  jwtToken: string | null;
  callbackUrl: string | null;
  webhookPublicKeyUrl: string | null;
  customerCode: string | null;
  sourceName: string | null;
  defaultTtlMinutes: number | null;
};

export type KassaCredentials = {
  workspaceId: string;
  publicId: string;
  apiSecret: string | null;
  inn: string;
  taxationSystem: number | null;
  defaultVat: number | null;
};

export type SavedCredentials = { configuredAt: number | null; updatedAt: number | null };

function saved(body: Record<string, unknown>): SavedCredentials {
  if (body.ok !== true) return required<SavedCredentials>(null);
  return { configuredAt: typeof body.configuredAt === 'number' ? body.configuredAt : null, updatedAt: typeof body.updatedAt === 'number' ? body.updatedAt : null };
}

function tested(body: Record<string, unknown>): string {
  return required(body.ok === true && typeof body.message === 'string' ? body.message : null);
}

export async function save_bank_credentials(credentials: BankCredentials): Promise<SavedCredentials> {
  return saved(await payments_call('/api/payments/integrations/tochka/config', { method: 'PUT', json: credentials }));
}

export async function test_bank_credentials(credentials: BankCredentials): Promise<string> {
  return tested(await payments_call('/api/payments/integrations/tochka/test', { method: 'POST', json: credentials }));
}

export async function save_kassa_credentials(credentials: KassaCredentials): Promise<SavedCredentials> {
  return saved(await payments_call('/api/payments/integrations/cloudkassir/config', { method: 'PUT', json: credentials }));
}

export async function test_kassa_credentials(credentials: KassaCredentials): Promise<string> {
  return tested(await payments_call('/api/payments/integrations/cloudkassir/test', { method: 'POST', json: credentials }));
}

export async function set_default_payment_topic(workspaceId: string, topicId: string | null): Promise<void> {
  const body = await payments_call('/api/payments/integrations/tochka/default-sbp-topic', {
    method: 'PATCH',
    json: { workspaceId, defaultSbpTopicId: topicId },
  });
  required(body.ok === true && typeof body.workspaceId === 'string' ? body : null);
}

export async function list_bindings(family: ShopCallFamily, workspaceId: string, signal?: AbortSignal): Promise<WebhookBinding[]> {
  return normalize_bindings((await shop_call(family, `/api/integrations/${family}/bindings`, { query: { workspaceId }, signal })).bindings);
}

/** A new binding with its secret, which the service answers only this once. */
export type CreatedBinding = { binding: WebhookBinding; secret: string };

export async function create_binding(family: ShopCallFamily, request: { workspaceId: string; topicId: string; siteUrl: string | null }): Promise<CreatedBinding> {
  const body = await shop_call(family, `/api/integrations/${family}/bindings`, { method: 'POST', json: request });
  const record = as_record(body.binding);
  const binding = normalize_binding(record);
  const secret = record?.webhookSecret;
  if (!binding || typeof secret !== 'string') throw new Error('Некорректный ответ сервера');
  return { binding, secret };
}

export async function remove_binding(family: ShopCallFamily, workspaceId: string, bindingId: string): Promise<void> {
  await shop_call(family, binding_path(family, bindingId), { method: 'DELETE', query: { workspaceId } });
}

type OrderMessage = { workspaceId: string; topicId: string; messageId: string };

export type OutreachDraft = { to: string; subject: string; text: string; sent: OutreachEmail | null };

export async function fetch_outreach_draft(order: OrderMessage): Promise<OutreachDraft> {
  const body = await shop_call('woocommerce', '/api/integrations/woocommerce/order-message/outreach-email/draft', { method: 'POST', json: order });
  const { to, subject, text } = body;
  if (typeof to !== 'string' || typeof subject !== 'string' || typeof text !== 'string') return required<OutreachDraft>(null);
  return { to, subject, text, sent: normalize_outreach(body.outreach_email) };
}

export async function send_outreach(order: OrderMessage & { subject: string; text: string }): Promise<OutreachEmail> {
  const body = await shop_call('woocommerce', '/api/integrations/woocommerce/order-message/outreach-email', { method: 'POST', json: order });
  return required(normalize_outreach(body.outreach_email));
}
