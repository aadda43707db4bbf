// The cash register's section: the module's state and, once it is connected, its credentials.
// The API secret is never shown again: its field starts empty after every load and save, and an
// empty field keeps the stored secret.
import { useEffect, useState } from 'react';
import { save_kassa_credentials, test_kassa_credentials } from '../api/integrationsApi';
import type { KassaStatus } from '../api/records';
import { MODULE_HINTS } from './BankSection';
import { Field, IntegrationSection } from './IntegrationSection';
import { can_send_kassa_form, kassa_credentials, kassa_form_of, MODULE_BADGES, module_state, type KassaForm } from './integrationRules';
import type { IntegrationsData } from './useIntegrationsData';

type Props = { workspaceId: string; data: IntegrationsData; isOpen: boolean; onToggle: () => void };

export function KassaSection({ workspaceId, data, isOpen, onToggle }: Props) {
  const status = data.kassa;
  const state = status ? module_state(status) : null;
  return (
    <IntegrationSection
      id="cloudkassir"
      title="CloudKassir"
      subtitle="Фискализация чеков для оплаты в пространстве"
      badge={state ? MODULE_BADGES[state] : 'Загрузка…'}
      isOpen={isOpen}
      onToggle={onToggle}
    >
      {state === 'not-connected' || state === 'disabled' ? <p className="integrations__note">{MODULE_HINTS[state]}</p> : null}
      {status && (state === 'configured' || state === 'unconfigured') ? <KassaForms workspaceId={workspaceId} status={status} data={data} /> : null}
    </IntegrationSection>
  );
}

function KassaForms({ workspaceId, status, data }: { workspaceId: string; status: KassaStatus; data: IntegrationsData }) {
  const [form, setForm] = useState<KassaForm>(() => kassa_form_of(status));
  useEffect(() => setForm(kassa_form_of(status)), [status]);
  const [busy, setBusy] = useState<'save' | 'test' | null>(null);
  const canSend = can_send_kassa_form(form) && busy === null;
  const field = (key: keyof KassaForm) => ({
    value: form[key],
    onChange: (event: { target: { value: string } }) => setForm((current) => ({ ...current, [key]: event.target.value })),
  });

  const save = async () => {
    setBusy('save');
    try {
      await save_kassa_credentials(kassa_credentials(workspaceId, form));
      setForm((current) => ({ ...current, apiSecret: '' }));
      await data.reload();
      data.showNotice('CloudKassir подключен и реквизиты сохранены.');
    } catch (error) {
      data.showError(error);
    } finally {
      setBusy(null);
    }
  };
  const test = async () => {
    setBusy('test');
    try {
      data.showNotice(await test_kassa_credentials(kassa_credentials(workspaceId, form)));
    } catch (error) {
      data.showError(error);
    } finally {
      setBusy(null);
    }
  };

  return (
    <form
      className="integrations__form"
      onSubmit={(event) => {
        event.preventDefault();
        if (canSend) void save();
      }}
    >
      <Field id="kassa-public-id" label="Public ID" isRequired>
        {(id) => <input id={id} className="commerce-form__input" autoComplete="off" {...field('publicId')} />}
      </Field>
      <Field id="kassa-secret" label="API Secret" isRequired>
        {(id) => (
          <input
            id={id}
            type="password"
            className="commerce-form__input"
            autoComplete="new-password"
            placeholder={status.config.configured ? 'Оставьте пустым, чтобы не менять' : undefined}
            {...field('apiSecret')}
          />
        )}
      </Field>
      <Field id="kassa-inn" label="ИНН" isRequired>
        {(id) => <input id={id} className="commerce-form__input" inputMode="numeric" autoComplete="off" {...field('inn')} />}
      </Field>
      <Field id="kassa-tax" label="СНО">
        {(id) => <input id={id} className="commerce-form__input" inputMode="numeric" autoComplete="off" {...field('taxationSystem')} />}
      </Field>
      <Field id="kassa-vat" label="НДС (пусто = без НДС)">
        {(id) => <input id={id} className="commerce-form__input" inputMode="numeric" autoComplete="off" {...field('defaultVat')} />}
      </Field>
      <div className="integrations__row">
        <button type="submit" className="commerce-button commerce-button--primary" disabled={!canSend}>
          {busy === 'save' ? 'Сохранение…' : 'Сохранить реквизиты'}
        </button>
        <button type="button" className="commerce-button" disabled={!canSend} onClick={() => void test()}>
          {busy === 'test' ? 'Проверка…' : 'Проверить подключение'}
        </button>
      </div>
    </form>
  );
}
