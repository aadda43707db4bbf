// The bank's section: the workspace id the platform's manager asks for, the module's state, and
// once it is connected the credentials form and the default topic of order payments. The access
// token is never shown again: its field starts empty after every load and save, and an empty
// field keeps the stored token.
import { useEffect, useState } from 'react';
import { copy_text } from '../cards/copyText';
import { useTransientText } from '../cards/useTransientText';
import { save_bank_credentials, set_default_payment_topic, test_bank_credentials } from '../api/integrationsApi';
import type { BankStatus } from '../api/records';
import { Field, IntegrationSection } from './IntegrationSection';
import { bank_credentials, bank_form_of, can_send_bank_form, MODULE_BADGES, module_state, short_time, type BankForm } from './integrationRules';
import type { IntegrationsData, TopicChoice } from './useIntegrationsData';

type Props = {
  workspaceId: string;
  data: IntegrationsData;
  topics: TopicChoice[] | null;
  isOpen: boolean;
  onToggle: () => void;
};

export const MODULE_HINTS = {
  'not-connected': 'Модуль ещё не подключен platform-admin’ом. После подключения здесь появится форма реквизитов.',
  disabled: 'Модуль отключен. Включите его снова через platform-level управление, чтобы редактировать реквизиты.',
} as const;

function CopyWorkspaceId({ workspaceId }: { workspaceId: string }) {
  const [copied, showCopied] = useTransientText(1600);
  const copy = async () => showCopied((await copy_text(workspaceId)) ? 'ID скопирован' : 'Не удалось скопировать ID пространства');
  return (
    <div className="integrations__row">
      <button type="button" className="commerce-button" onClick={() => void copy()}>
        Скопировать ID пространства
      </button>
      {copied ? <span role="status">{copied}</span> : null}
    </div>
  );
}

export function BankSection({ workspaceId, data, topics, isOpen, onToggle }: Props) {
  const status = data.bank;
  const state = status ? module_state(status) : null;
  const badge = data.isLoading && !status ? 'Загрузка…' : state ? MODULE_BADGES[state] : 'Загрузка…';
  return (
    <IntegrationSection id="tochka" title="Tochka" subtitle={<>Генерация QR для <code>/pay</code> внутри пространства</>} badge={badge} isOpen={isOpen} onToggle={onToggle}>
      <CopyWorkspaceId workspaceId={workspaceId} />
      {state === 'not-connected' || state === 'disabled' ? <p className="integrations__note">{MODULE_HINTS[state]}</p> : null}
      {status && (state === 'configured' || state === 'unconfigured') ? <BankForms workspaceId={workspaceId} status={status} data={data} topics={topics} /> : null}
    </IntegrationSection>
  );
}

function BankForms({ workspaceId, status, data, topics }: { workspaceId: string; status: BankStatus; data: IntegrationsData; topics: TopicChoice[] | null }) {
  const [form, setForm] = useState<BankForm>(() => bank_form_of(status));
  // Every load starts the form from what is stored, with the token field empty again.
  useEffect(() => setForm(bank_form_of(status)), [status]);
  const [busy, setBusy] = useState<'save' | 'test' | 'topic' | null>(null);
  const isConfigured = status.config.configured;
  const canSend = can_send_bank_form(form, isConfigured) && busy === null;
  const set = (change: Partial<BankForm>) => setForm((current) => ({ ...current, ...change }));

  const run = async (kind: 'save' | 'test' | 'topic', action: () => Promise<string>) => {
    setBusy(kind);
    try {
      const text = await action();
      if (kind === 'test') data.showNotice(text);
      else {
        await data.reload();
        data.showNotice(text);
      }
    } catch (error) {
      data.showError(error);
    } finally {
      setBusy(null);
    }
  };
  const save = () =>
    run('save', async () => {
      await save_bank_credentials(bank_credentials(workspaceId, form));
      set({ jwtToken: '' });
      return 'Подключение проверено, реквизиты сохранены.';
    });
  const test = () => run('test', () => test_bank_credentials(bank_credentials(workspaceId, form)));
  const chooseTopic = (topicId: string) =>
    run('topic', async () => {
      await set_default_payment_topic(workspaceId, topicId === '' ? null : topicId);
      return 'Чат для платежей по заказам обновлён';
    });

  const field = (key: keyof BankForm) => ({ value: form[key], onChange: (event: { target: { value: string } }) => set({ [key]: event.target.value }) });
  return (
    <form
      className="integrations__form"
      onSubmit={(event) => {
        event.preventDefault();
        if (canSend) void save();
      }}
    >
      <p className="integrations__note">Поля со `*` обязательны. Дефолтные значения уже подставлены.</p>
      <Field id="tochka-merchant" label="Merchant ID" isRequired>
        {(id) => <input id={id} className="commerce-form__input" autoComplete="off" {...field('merchantId')} />}
      </Field>
      <Field id="tochka-account" label="Account ID" isRequired>
        {(id) => <input id={id} className="commerce-form__input" autoComplete="off" {...field('accountId')} />}
      </Field>
      <Field
        id="tochka-token"
        label="Токен доступа (JWT)"
        isRequired
        hint={isConfigured ? `Токен уже сохранён, последнее обновление: ${short_time(status.config.updatedAt)}` : 'Токен не показывается повторно после сохранения.'}
      >
        {(id) => (
          <textarea
            id={id}
            // A secret: masked while typed, kept out of spell checkers and autofill.
            className="commerce-form__input integrations__secret"
            rows={4}
            spellCheck={false}
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="off"
            placeholder={isConfigured ? 'Оставьте поле пустым, если токен менять не нужно' : 'Вставьте токен доступа (JWT) банка Точка'}
            {...field('jwtToken')}
          />
        )}
      </Field>
      <Field id="tochka-callback" label="Callback URL" hint="Можно оставить серверный callback по умолчанию.">
        {(id) => <input id={id} className="commerce-form__input" placeholder="https://..." autoComplete="off" {...field('callbackUrl')} />}
      </Field>
      <Field id="tochka-public-key" label="Public key URL" isRequired>
        {(id) => <input id={id} className="commerce-form__input" autoComplete="off" {...field('webhookPublicKeyUrl')} />}
      </Field>
      <Field id="tochka-customer" label="Customer code">
        {(id) => <input id={id} className="commerce-form__input" autoComplete="off" {...field('customerCode')} />}
      </Field>
      <Field id="tochka-source" label="Source name">
        {(id) => <input id={id} className="commerce-form__input" autoComplete="off" {...field('sourceName')} />}
      </Field>
      <Field id="tochka-ttl" label="TTL, минут" isRequired>
        {(id) => <input id={id} className="commerce-form__input" inputMode="numeric" autoComplete="off" {...field('ttl')} />}
      </Field>
      <div className="integrations__row">
        <button type="submit" className="commerce-button commerce-button--primary" disabled={!canSend}>
          {busy === 'save' ? 'Сохранение…' : 'Сохранить реквизиты'}
        </button>
        <button type="button" className="commerce-button" disabled={!canSend} onClick={() => void test()}>
          {busy === 'test' ? 'Проверка…' : 'Проверить подключение'}
        </button>
      </div>
      <Field
        id="tochka-default-topic"
        label="Чат по умолчанию для платежей по заказам WooCommerce"
        hint={
          isConfigured
            ? 'QR публикуется в выбранную тему; настраивает только владелец пространства.'
            : 'Список станет доступен после сохранения и успешной настройки реквизитов Tochka.'
        }
      >
        {(id) => (
          <select
            id={id}
            className="commerce-form__input"
            disabled={!isConfigured || busy !== null}
            value={isConfigured ? (status.config.defaultSbpTopicId ?? '') : ''}
            onChange={(event) => void chooseTopic(event.target.value)}
          >
            <option value="">{isConfigured ? '— не выбран —' : 'Сначала сохраните реквизиты Tochka'}</option>
            {isConfigured ? <TopicOptions topics={topics} current={status.config.defaultSbpTopicId} currentName={status.config.defaultSbpTopicName} /> : null}
          </select>
        )}
      </Field>
    </form>
  );
}

/** The chat topics, with the chosen one kept even before the list has loaded. */
export function TopicOptions({ topics, current, currentName }: { topics: TopicChoice[] | null; current: string | null; currentName?: string | null }) {
  const list = topics ?? [];
  const isListed = current === null || list.some((topic) => topic.id === current);
  return (
    <>
      {!isListed ? <option value={current ?? ''}>{currentName ?? current}</option> : null}
      {list.map((topic) => (
        <option key={topic.id} value={topic.id}>
          {topic.name}
        </option>
      ))}
    </>
  );
}
