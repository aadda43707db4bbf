import { describe, expect, it } from 'vitest';
import { normalize_bank_status, normalize_kassa_status } from '../api/records';
import {
  bank_credentials,
  bank_form_of,
  binding_count_label,
  can_send_bank_form,
  can_send_kassa_form,
  delivery_url,
  kassa_credentials,
  kassa_form_of,
  module_state,
  whole_number_or_null,
} from './integrationRules';

const configuredBank = normalize_bank_status(
  {
    integration: { workspace_id: 'w', workspace_name: 'Ромашка', status: 'enabled' },
    config: {
      configured: true,
      updatedAt: 1,
      defaults: { callbackUrl: 'https://zev.example/hooks/tochka', webhookPublicKeyUrl: 'https://bank.example/key', defaultTtlMinutes: 1440 },
      details: { merchantId: 'M1', accountId: 'A1', callbackUrl: null, webhookPublicKeyUrl: 'https://own.example/key', defaultTtlMinutes: 60, jwtToken: 'leaked' },
    },
  },
  'w',
);

describe('the integrations dialog rules', () => {
  it.each([
    [{ integration: null, config: { configured: true } }, 'not-connected'],
    [{ integration: { workspace_id: 'w', workspace_name: '', status: 'disabled' }, config: { configured: true } }, 'disabled'],
    [{ integration: { workspace_id: 'w', workspace_name: '', status: 'enabled' }, config: { configured: false } }, 'unconfigured'],
    [{ integration: { workspace_id: 'w', workspace_name: '', status: 'enabled' }, config: { configured: true } }, 'configured'],
  ])('reads the module state %#', (status, state) => {
    expect(module_state(status)).toBe(state);
  });

  it.each([
    ['woocommerce', 0, 'Нет вебхуков'],
    ['woocommerce', 1, '1 вебхук'],
    ['woocommerce', 4, '4 вебхука'],
    ['woocommerce', 11, '11 вебхуков'],
    ['woocommerce', 21, '21 вебхук'],
    ['woocommerce', 112, '112 вебхуков'],
    ['contact-forms', 0, 'Нет привязок'],
    ['contact-forms', 3, '3 привязки'],
    ['contact-forms', 25, '25 привязок'],
  ] as const)('counts %s bindings: %i as %s', (family, count, label) => {
    expect(binding_count_label(family, count)).toBe(label);
  });

  it('fills the bank form from the stored details over the defaults, never with a token', () => {
    const form = bank_form_of(configuredBank);
    expect(form).toEqual({
      merchantId: 'M1',
      accountId: 'A1',
      jwtToken: '',
      callbackUrl: 'https://zev.example/hooks/tochka',
      webhookPublicKeyUrl: 'https://own.example/key',
      customerCode: '',
      sourceName: '',
      ttl: '60',
    });
    const fresh = bank_form_of(normalize_bank_status({ integration: { workspace_id: 'w', status: 'enabled' }, config: {} }, 'w'));
    expect(fresh.ttl).toBe('1440');
    expect(fresh.merchantId).toBe('');
  });

  it('sends trimmed texts, null for empty optional ones, and the TTL only as a whole number', () => {
    const form = { ...bank_form_of(configuredBank), merchantId: ' M2 ', customerCode: '   ', ttl: '90.5' };
    expect(bank_credentials('w', form)).toEqual({
      workspaceId: 'w',
      merchantId: 'M2',
      accountId: 'A1',
      jwtToken: null,
      callbackUrl: 'https://zev.example/hooks/tochka',
      webhookPublicKeyUrl: 'https://own.example/key',
      customerCode: null,
      sourceName: null,
      defaultTtlMinutes: null,
    });
    expect(['', ' 7 ', '-1', '1e3', '99999999999'].map(whole_number_or_null)).toEqual([null, 7, null, null, null]);
  });

  it('enables save and test of the bank once both ids are there and a token is typed or stored', () => {
    const empty = { ...bank_form_of(configuredBank), merchantId: '', accountId: '', jwtToken: '' };
    expect(can_send_bank_form(empty, false)).toBe(false);
    expect(can_send_bank_form({ ...empty, merchantId: 'M', accountId: 'A' }, false)).toBe(false);
    expect(can_send_bank_form({ ...empty, merchantId: 'M', accountId: 'A', jwtToken: ' t ' }, false)).toBe(true);
    expect(can_send_bank_form({ ...empty, merchantId: 'M', accountId: 'A' }, true)).toBe(true);
    expect(can_send_bank_form({ ...empty, merchantId: ' ', accountId: 'A' }, true)).toBe(false);
  });

  it('fills the kassa form with its defaults, an empty secret and "no VAT" as an empty field', () => {
    const status = normalize_kassa_status({ integration: { workspace_id: 'w', status: 'enabled' }, config: { defaults: { taxationSystem: 1, defaultVat: null } } }, 'w');
    const form = kassa_form_of(status);
    expect(form).toEqual({ publicId: '', apiSecret: '', inn: '', taxationSystem: '1', defaultVat: '' });
    expect(can_send_kassa_form(form)).toBe(false);
    expect(kassa_credentials('w', { ...form, publicId: 'pk', inn: ' 7700000000 ', defaultVat: '20' })).toEqual({
      workspaceId: 'w',
      publicId: 'pk',
      apiSecret: null,
      inn: '7700000000',
      taxationSystem: 1,
      defaultVat: 20,
    });
  });

  it('takes the service\'s absolute delivery address, else its path on the service origin', () => {
    expect(delivery_url({ deliveryUrl: 'https://zev.example/hooks/woocommerce/t', deliveryPath: '/hooks/woocommerce/t' }, 'http://x')).toEqual({
      url: 'https://zev.example/hooks/woocommerce/t',
      isAbsolute: true,
    });
    expect(delivery_url({ deliveryUrl: null, deliveryPath: '/hooks/contact-forms/t' }, 'https://zev.example')).toEqual({
      url: 'https://zev.example/hooks/contact-forms/t',
      isAbsolute: false,
    });
  });
});
