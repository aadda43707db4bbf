// The webhook bindings of one family (shop orders or site forms): the list with each binding's
// delivery address, the form that binds a topic, and the secret of a binding just made, shown
// this once. Addresses and secrets are shown as text to copy; nothing here opens them.
import { useState } from 'react';
import { effective_api_origin } from '../../../shell';
import { copy_text } from '../cards/copyText';
import { create_binding, remove_binding } from '../api/integrationsApi';
import type { ShopCallFamily } from '../api/errorTexts';
import type { WebhookBinding } from '../api/records';
import { Field, IntegrationSection } from './IntegrationSection';
import { binding_count_label, delivery_url, short_time } from './integrationRules';
import { TopicOptions } from './BankSection';
import type { IntegrationsData, TopicChoice } from './useIntegrationsData';

type FamilyTexts = {
  title: string;
  subtitle: string;
  note: string;
  empty: string;
  siteLabel: string;
  addLabel: string;
  created: string;
  keepSecret: string;
  urlLabel: string;
  confirmRemove: string;
};

const TEXTS: Readonly<Record<ShopCallFamily, FamilyTexts>> = {
  woocommerce: {
    title: 'WooCommerce',
    subtitle: 'Заказы из магазина в тему пространства',
    note: 'В магазине откройте WooCommerce → Настройки → Дополнительно → Webhooks и создайте вебхук с темой «Order created»: вставьте Delivery URL и секрет. Ошибка «cURL error 7» значит, что сервер магазина не смог достучаться до нашего сервера.',
    empty: 'Пока нет вебхуков. Создайте привязку к теме ниже.',
    siteLabel: 'URL магазина (опционально)',
    addLabel: 'Добавить вебхук',
    created: 'Вебхук создан. Скопируйте секрет и URL в WooCommerce (секрет показывается один раз).',
    keepSecret: 'Сохраните его в настройках вебхука WooCommerce.',
    urlLabel: 'Delivery URL',
    confirmRemove: 'Отключить вебхук? В WooCommerce удалите или обновите webhook.',
  },
  'contact-forms': {
    title: 'Заявки с сайта',
    subtitle: 'Contact Form 7 → тема пространства',
    note: 'На сайте откройте страницу плагина «WooCommerce → ZEV», вставьте URL и секрет привязки: отправленные формы будут приходить в выбранную тему.',
    empty: 'Пока нет привязок. Создайте привязку к теме ниже.',
    siteLabel: 'URL сайта (опционально)',
    addLabel: 'Добавить привязку',
    created:
      'Привязка для контактных форм создана. Скопируйте секрет и URL в настройках сайта на WordPress (секрет показывается один раз).',
    keepSecret: 'Сохраните его в настройках WordPress рядом с URL вебхука.',
    urlLabel: 'URL вебхука',
    confirmRemove: 'Отключить привязку? В WordPress очистите URL и секрет или замените их.',
  },
};

const COPY_FAILED = 'Не удалось скопировать в буфер';

function service_origin(): string {
  return effective_api_origin() || window.location.origin;
}

function CopyButton({ text, label, onFailure }: { text: string; label: string; onFailure: () => void }) {
  const [isCopied, setCopied] = useState(false);
  const copy = async () => {
    if (!(await copy_text(text))) return onFailure();
    setCopied(true);
    setTimeout(() => setCopied(false), 1600);
  };
  return (
    <button type="button" className="commerce-button" onClick={() => void copy()}>
      {isCopied ? 'Скопировано' : label}
    </button>
  );
}

/** A binding just made, with the load that first listed it. */
type Created = { binding: WebhookBinding; secret: string; generation: number };

type Props = {
  family: ShopCallFamily;
  workspaceId: string;
  bindings: WebhookBinding[] | null;
  data: IntegrationsData;
  topics: TopicChoice[] | null;
  isOpen: boolean;
  onToggle: () => void;
  confirm: (text: string) => boolean;
};

export function BindingsSection({ family, workspaceId, bindings, data, topics, isOpen, onToggle, confirm }: Props) {
  const texts = TEXTS[family];
  const [topicId, setTopicId] = useState('');
  const [siteUrl, setSiteUrl] = useState('');
  const [isCreating, setCreating] = useState(false);
  // The secret lives until the list changes again or the dialog closes.
  const [created, setCreated] = useState<Created | null>(null);
  const copyFailed = () => data.showError(COPY_FAILED);

  const create = async () => {
    setCreating(true);
    try {
      const made = await create_binding(family, { workspaceId, topicId, siteUrl: siteUrl.trim() === '' ? null : siteUrl.trim() });
      setCreated({ ...made, generation: await data.reload() });
      setTopicId('');
      setSiteUrl('');
      data.showNotice(texts.created);
    } catch (error) {
      data.showError(error);
    } finally {
      setCreating(false);
    }
  };
  const remove = async (binding: WebhookBinding) => {
    if (!confirm(texts.confirmRemove)) return;
    try {
      await remove_binding(family, workspaceId, binding.id);
      await data.reload();
      data.showNotice('Привязка отключена.');
    } catch (error) {
      data.showError(error);
    }
  };

  const shownSecret = created && created.generation === data.generation ? created : null;
  const createdUrl = shownSecret ? delivery_url(shownSecret.binding, service_origin()) : null;
  return (
    <IntegrationSection
      id={family}
      title={texts.title}
      subtitle={texts.subtitle}
      badge={bindings ? binding_count_label(family, bindings.length) : 'Загрузка…'}
      isOpen={isOpen}
      onToggle={onToggle}
    >
      <p className="integrations__note">{texts.note}</p>
      {shownSecret && createdUrl ? (
        <div className="integrations__secret-box" role="status">
          <div>
            Секрет показывается один раз. {texts.keepSecret}
          </div>
          <div className="integrations__row">
            <code className="integrations__code">{shownSecret.secret}</code>
            <CopyButton text={shownSecret.secret} label="Копировать" onFailure={copyFailed} />
          </div>
          <div>{texts.urlLabel}</div>
          <div className="integrations__row">
            <code className="integrations__code">{createdUrl.url}</code>
            <CopyButton text={createdUrl.url} label="Копировать" onFailure={copyFailed} />
          </div>
          {!createdUrl.isAbsolute ? (
            <div className="integrations__hint">
              Для абсолютного URL на сервере задайте <code>QUEN_PUBLIC_BASE_URL</code> (HTTPS).
            </div>
          ) : null}
        </div>
      ) : null}
      {bindings && bindings.length === 0 ? <p className="integrations__note">{texts.empty}</p> : null}
      {bindings && bindings.length > 0 ? (
        <ul className="integrations__bindings">
          {bindings.map((binding) => (
            <BindingRow key={binding.id} binding={binding} onRemove={() => void remove(binding)} onCopyFailed={copyFailed} />
          ))}
        </ul>
      ) : null}
      <form
        className="integrations__form"
        onSubmit={(event) => {
          event.preventDefault();
          if (topicId && !isCreating) void create();
        }}
      >
        <Field id={`${family}-topic`} label="Тема" isRequired>
          {(id) => (
            <select id={id} className="commerce-form__input" value={topicId} onChange={(event) => setTopicId(event.target.value)}>
              <option value="">— Выберите тему —</option>
              <TopicOptions topics={topics} current={null} />
            </select>
          )}
        </Field>
        <Field id={`${family}-site`} label={texts.siteLabel}>
          {(id) => <input id={id} className="commerce-form__input" placeholder="https://..." autoComplete="off" value={siteUrl} onChange={(event) => setSiteUrl(event.target.value)} />}
        </Field>
        <div className="integrations__row">
          <button type="submit" className="commerce-button commerce-button--primary" disabled={!topicId || isCreating}>
            {isCreating ? 'Создание…' : texts.addLabel}
          </button>
        </div>
      </form>
    </IntegrationSection>
  );
}

function BindingRow({ binding, onRemove, onCopyFailed }: { binding: WebhookBinding; onRemove: () => void; onCopyFailed: () => void }) {
  const url = delivery_url(binding, service_origin()).url;
  return (
    <li className="integrations__binding">
      <div className="integrations__binding-topic" dir="auto">
        {binding.topicName || binding.topicId}
      </div>
      <div className="integrations__hint" dir="auto">
        {short_time(binding.createdAt)}
        {binding.siteUrl ? ` · ${binding.siteUrl}` : ''}
      </div>
      <div className="integrations__row">
        <code className="integrations__code">{url}</code>
        <CopyButton text={url} label="URL" onFailure={onCopyFailed} />
        <button type="button" className="commerce-button commerce-button--danger" onClick={onRemove}>
          Отключить
        </button>
      </div>
    </li>
  );
}
