// The records of the payment and integration calls, read field by field: a value of the wrong
// type reads as its default, so a careless answer never reaches a screen as `undefined`.
import { buildSettings } from '../../../buildSettings';
import type { OutreachEmail } from '../../../messaging';
import { as_record, number_or_null, type JsonRecord } from '../../../session';

const text_or_null = (value: unknown): string | null => (typeof value === 'string' && value.trim() !== '' ? value : null);
const text_or_empty = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The flags behind the composer's slash hints; each true only when the server sent exactly true. */
export type SlashHintFlags = {
  canCreatePayment: boolean;
  tochkaReady: boolean;
  cloudKassirReady: boolean;
  paymentsTestMode: boolean;
};

export const NO_SLASH_FLAGS: SlashHintFlags = { canCreatePayment: false, tochkaReady: false, cloudKassirReady: false, paymentsTestMode: false };

export function normalize_slash_flags(value: unknown): SlashHintFlags {
  const body = as_record(value) ?? {};
  return {
    canCreatePayment: body.canCreatePayment === true,
    tochkaReady: body.tochkaReady === true,
    cloudKassirReady: body.cloudKassirReady === true,
    paymentsTestMode: body.paymentsTestMode === true,
  };
}

export type PaymentPermission = { username: string; scope: string };

export function normalize_permission(value: unknown): PaymentPermission | null {
  const body = as_record(value);
  const username = text_or_null(body?.username);
  return body && username ? { username, scope: text_or_empty(body.scope) } : null;
}

export type IntegrationModule = { workspace_id: string; workspace_name: string; status: string };

export function normalize_module(value: unknown): IntegrationModule | null {
  const body = as_record(value);
  const workspaceId = text_or_null(body?.workspace_id);
  if (!body || !workspaceId) return null;
  return { workspace_id: workspaceId, workspace_name: text_or_empty(body.workspace_name), status: text_or_empty(body.status) };
}

export function normalize_modules(value: unknown): IntegrationModule[] {
  return Array.isArray(value) ? value.map(normalize_module).filter((m): m is IntegrationModule => m !== null) : [];
}

export type FiscalReceipt = { id: string; status: string; receiptUrl: string | null; updatedAt: number | null };

export function normalize_receipt(value: unknown): FiscalReceipt | null {
  const body = as_record(value);
  const id = text_or_null(body?.id);
  if (!body || !id) return null;
  return { id, status: text_or_empty(body.status), receiptUrl: text_or_null(body.receiptUrl), updatedAt: number_or_null(body.updatedAt) };
}

type StatusTimes = { configured: boolean; configuredAt: number | null; updatedAt: number | null };

function status_times(config: JsonRecord): StatusTimes {
  return { configured: config.configured === true, configuredAt: number_or_null(config.configuredAt), updatedAt: number_or_null(config.updatedAt) };
}

export type BankDetails = {
  merchantId: string;
  accountId: string;
  callbackUrl: string | null;
  webhookPublicKeyUrl: string | null;
  customerCode: string | null;
  sourceName: string | null;
  defaultTtlMinutes: number | null;
  defaultSbpTopicId: string | null;
};

export type BankStatus = {
  workspaceId: string;
  integration: IntegrationModule | null;
  config: StatusTimes & {
    defaultSbpTopicId: string | null;
    defaultSbpTopicName: string | null;
    defaults: { callbackUrl: string | null; webhookPublicKeyUrl: string; customerCode: string | null; sourceName: string | null; defaultTtlMinutes: number };
    details: BankDetails | null;
  };
};

/** The bank's published address of its webhook key, when the answer names none. */
export const BANK_PUBLIC_KEY_URL = buildSettings.bank_webhook_public_key_url;

function bank_details(value: unknown, configTopic: string | null): BankDetails | null {
  const body = as_record(value);
  if (!body) return null;
  const merchantId = typeof body.merchantId === 'string' ? body.merchantId : null;
  const accountId = typeof body.accountId === 'string' ? body.accountId : null;
  if (merchantId === null || accountId === null) return null;
  return {
    merchantId,
    accountId,
    callbackUrl: text_or_null(body.callbackUrl),
    webhookPublicKeyUrl: text_or_null(body.webhookPublicKeyUrl),
    customerCode: text_or_null(body.customerCode),
    sourceName: text_or_null(body.sourceName),
    defaultTtlMinutes: number_or_null(body.defaultTtlMinutes),
    // The stored details name the default topic; an older answer only the config does.
    defaultSbpTopicId: text_or_null(body.defaultSbpTopicId) ?? configTopic,
  };
}

export function normalize_bank_status(value: unknown, workspaceId: string): BankStatus {
  const body = as_record(value) ?? {};
  const config = as_record(body.config) ?? {};
  const defaults = as_record(config.defaults) ?? {};
  const topicId = text_or_null(config.defaultSbpTopicId);
  return {
    workspaceId: text_or_null(body.workspaceId) ?? workspaceId,
    integration: normalize_module(body.integration),
    config: {
      ...status_times(config),
      defaultSbpTopicId: topicId,
      defaultSbpTopicName: text_or_null(config.defaultSbpTopicName),
      defaults: {
        callbackUrl: text_or_null(defaults.callbackUrl),
        webhookPublicKeyUrl: text_or_null(defaults.webhookPublicKeyUrl) ?? BANK_PUBLIC_KEY_URL,
        customerCode: text_or_null(defaults.customerCode),
        sourceName: text_or_null(defaults.sourceName),
        defaultTtlMinutes: number_or_null(defaults.defaultTtlMinutes) ?? 1440,
      },
      details: bank_details(config.details, topicId),
    },
  };
}

export type KassaDetails = { publicId: string; inn: string; taxationSystem: number | null; defaultVat: number | null };

export type KassaStatus = {
  workspaceId: string;
  integration: IntegrationModule | null;
  config: StatusTimes & { defaults: { taxationSystem: number; defaultVat: number | null }; details: KassaDetails | null };
};

export function normalize_kassa_status(value: unknown, workspaceId: string): KassaStatus {
  const body = as_record(value) ?? {};
  const config = as_record(body.config) ?? {};
  const defaults = as_record(config.defaults) ?? {};
  const details = as_record(config.details);
  return {
    workspaceId: text_or_null(body.workspaceId) ?? workspaceId,
    integration: normalize_module(body.integration),
    config: {
      ...status_times(config),
      defaults: { taxationSystem: number_or_null(defaults.taxationSystem) ?? 1, defaultVat: number_or_null(defaults.defaultVat) },
      details: details
        ? {
            publicId: text_or_empty(details.publicId),
            inn: text_or_empty(details.inn),
            taxationSystem: number_or_null(details.taxationSystem),
            defaultVat: number_or_null(details.defaultVat),
          }
        : null,
    },
  };
}

export type WebhookBinding = {
  id: string;
  workspaceId: string;
  topicId: string;
  topicName: string;
  siteUrl: string | null;
  deliveryUrl: string | null;
  deliveryPath: string;
  publicPathToken: string;
  createdAt: number;
  updatedAt: number;
  disabledAt: number | null;
};

export function normalize_binding(value: unknown): WebhookBinding | null {
  const body = as_record(value);
  const id = text_or_null(body?.id);
  if (!body || !id) return null;
  return {
    id,
    workspaceId: text_or_empty(body.workspaceId),
    topicId: text_or_empty(body.topicId),
    topicName: text_or_empty(body.topicName),
    siteUrl: text_or_null(body.siteUrl),
    deliveryUrl: text_or_null(body.deliveryUrl),
    deliveryPath: text_or_empty(body.deliveryPath),
    publicPathToken: text_or_empty(body.publicPathToken),
    createdAt: number_or_null(body.createdAt) ?? 0,
    updatedAt: number_or_null(body.updatedAt) ?? 0,
    disabledAt: number_or_null(body.disabledAt),
  };
}

export function normalize_bindings(value: unknown): WebhookBinding[] {
  return Array.isArray(value) ? value.map(normalize_binding).filter((b): b is WebhookBinding => b !== null) : [];
}

export function normalize_outreach(value: unknown): OutreachEmail | null {
  const body = as_record(value);
  const sentAt = text_or_null(body?.sent_at);
  const to = text_or_null(body?.to);
  return body?.kind === 'missed_call' && sentAt && to ? { kind: 'missed_call', sent_at: sentAt, to } : null;
}
