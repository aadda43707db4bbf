// What the integrations dialog decides without the screen: a module's state badge, the forms of
// the bank and the cash register as the stored details (never the secrets) and the defaults fill
// them, the requests those forms send, the binding counts and the delivery address of a binding.
import type { BankCredentials, KassaCredentials } from '../api/integrationsApi';
import type { BankStatus, IntegrationModule, KassaStatus, WebhookBinding } from '../api/records';
import type { ShopCallFamily } from '../api/errorTexts';
import { plural_form } from '../../russianPlural';

export type ModuleState = 'not-connected' | 'disabled' | 'configured' | 'unconfigured';

export function module_state(status: { integration: IntegrationModule | null; config: { configured: boolean } }): ModuleState {
  if (!status.integration) return 'not-connected';
  if (status.integration.status === 'disabled') return 'disabled';
  return status.config.configured ? 'configured' : 'unconfigured';
}

export const MODULE_BADGES: Readonly<Record<ModuleState, string>> = {
  'not-connected': 'Не подключен',
  disabled: 'Отключен',
  configured: 'Настроен',
  unconfigured: 'Подключен, не настроен',
};

/** The form of the bank's credentials, as typed (the TTL too). */
export type BankForm = {
  merchantId: string;
  accountId: string;
  jwtToken: string;
  callbackUrl: string;
  webhookPublicKeyUrl: string;
  customerCode: string;
  sourceName: string;
  ttl: string;
};

/** The stored details, else the defaults; the token field always starts empty. */
export function bank_form_of(status: BankStatus): BankForm {
  const { details, defaults } = status.config;
  return {
    merchantId: details?.merchantId ?? '',
    accountId: details?.accountId ?? '',
    jwtToken: '',
    callbackUrl: details?.callbackUrl ?? defaults.callbackUrl ?? '',
    webhookPublicKeyUrl: details?.webhookPublicKeyUrl ?? defaults.webhookPublicKeyUrl,
    customerCode: details?.customerCode ?? defaults.customerCode ?? '',
    sourceName: details?.sourceName ?? defaults.sourceName ?? '',
    ttl: String(details?.defaultTtlMinutes ?? defaults.defaultTtlMinutes),
  };
}

const optional = (text: string): string | null => (text.trim() === '' ? null : text.trim());

/** A whole number typed in a field, or null (an empty or any other text). */
export function whole_number_or_null(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d{1,9}$/.test(trimmed)) return null;
  return Number(trimmed);
}

export function bank_credentials(workspaceId: string, form: BankForm): BankCredentials {
  return {
    workspaceId,
    merchantId: form.merchantId.trim(),
    accountId: form.accountId.trim(),
    jwtToken: optional(form.jwtToken),
    callbackUrl: optional(form.callbackUrl),
    webhookPublicKeyUrl: optional(form.webhookPublicKeyUrl),
    customerCode: optional(form.customerCode),
    sourceName: optional(form.sourceName),
    defaultTtlMinutes: whole_number_or_null(form.ttl),
  };
}

/** Save and test need both ids and a token, typed now or already stored. */
export function can_send_bank_form(form: BankForm, isConfigured: boolean): boolean {
  return form.merchantId.trim() !== '' && form.accountId.trim() !== '' && (form.jwtToken.trim() !== '' || isConfigured);
}

export type KassaForm = { publicId: string; apiSecret: string; inn: string; taxationSystem: string; defaultVat: string };

export function kassa_form_of(status: KassaStatus): KassaForm {
  const { details, defaults } = status.config;
  const vat = details ? details.defaultVat : defaults.defaultVat;
  return {
    publicId: details?.publicId ?? '',
    apiSecret: '',
    inn: details?.inn ?? '',
    taxationSystem: String(details?.taxationSystem ?? defaults.taxationSystem),
    defaultVat: vat === null ? '' : String(vat),
  };
}

export function kassa_credentials(workspaceId: string, form: KassaForm): KassaCredentials {
  return {
    workspaceId,
    publicId: form.publicId.trim(),
    apiSecret: optional(form.apiSecret),
    inn: form.inn.trim(),
    taxationSystem: whole_number_or_null(form.taxationSystem),
    defaultVat: whole_number_or_null(form.defaultVat),
  };
}

export function can_send_kassa_form(form: KassaForm): boolean {
  return form.publicId.trim() !== '' && form.inn.trim() !== '';
}

/** The badge of a binding list: "Нет вебхуков", "3 вебхука", "1 привязка". */
export function binding_count_label(family: ShopCallFamily, count: number): string {
  if (family === 'woocommerce') return count === 0 ? 'Нет вебхуков' : `${count} ${plural_form(count, ['вебхук', 'вебхука', 'вебхуков'])}`;
  return count === 0 ? 'Нет привязок' : `${count} ${plural_form(count, ['привязка', 'привязки', 'привязок'])}`;
}

/**
 * Where the shop posts: the service's absolute address, else its path on the service's origin
 * (the page's own origin is the desktop host's local one, which no shop can reach).
 */
export function delivery_url(binding: Pick<WebhookBinding, 'deliveryUrl' | 'deliveryPath'>, serviceOrigin: string): { url: string; isAbsolute: boolean } {
  if (binding.deliveryUrl) return { url: binding.deliveryUrl, isAbsolute: true };
  return { url: `${serviceOrigin}${binding.deliveryPath}`, isAbsolute: false };
}

const SHORT_TIME = new Intl.DateTimeFormat('ru-RU', { dateStyle: 'short', timeStyle: 'short' });

/** Short date and time, "—" when absent. */
export function short_time(ms: number | null): string {
  return ms && ms > 0 ? SHORT_TIME.format(new Date(ms)) : '—';
}
