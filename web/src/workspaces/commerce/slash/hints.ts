// The composer's hints for the slash commands the user may run in a topic (`slash_hint_list`,
// `slash_hints_for`): offered while the first line begins with "/" and is not a whole command yet,
// those whose template begins with what is typed, in this order.
import type { SlashHintFlags } from '../api/records';
import { is_complete_slash_command } from './grammar';

export type SlashHint = { id: string; template: string; description: string };

/** The flags of the topic, and what the account and role add. */
export type SlashHintContext = SlashHintFlags & {
  /** Owner or admin of the workspace, or the platform's integration manager. */
  canManagePaymentPermissions: boolean;
  isPlatformIntegrationManager: boolean;
};

/** The customer's address the templates show, for the user to replace. */
export const SAMPLE_EMAIL = 'client@example.com';

type HintRule = SlashHint & { isShown: (c: SlashHintContext) => boolean };

const can_pay = (c: SlashHintContext) => c.canCreatePayment && c.tochkaReady;
const can_check = (c: SlashHintContext) => c.canCreatePayment && c.cloudKassirReady;
const manages = (c: SlashHintContext) => c.canManagePaymentPermissions;
const integrates = (c: SlashHintContext) => c.isPlatformIntegrationManager;

const RULES: readonly HintRule[] = [
  {
    id: 'pay',
    template: `/pay 500 "Заказ №" ${SAMPLE_EMAIL}`,
    description:
      'Ссылка на оплату СБП в этой теме. Формат: сумма → назначение в «двойных кавычках» → опционально email или телефон покупателя (для авто-чека). Без контакта чек нужно сформировать вручную. Нужен доступ к /pay и настроенная Точка.',
    isShown: can_pay,
  },
  {
    id: 'pay-test',
    template: `/pay-test 100 "тестовый платёж" ${SAMPLE_EMAIL}`,
    description:
      'Тот же формат, что и /pay, но без банка: тестовая карточка и сразу «оплачено». С контактом сразу уйдёт авто-чек (если CloudKassir настроен). Только при включённом тестовом режиме платежей.',
    isShown: (c) => can_pay(c) && c.paymentsTestMode,
  },
  {
    id: 'check',
    template: `/check 1500 ${SAMPLE_EMAIL} "консультация"`,
    description:
      'Фискальный чек через CloudKassir. Формат: сумма в рублях → пробел → email или телефон (одним токеном, без пробелов) → пробел → назначение в кавычках. В пространстве должна быть настроена касса; у вас — доступ к оплате в теме.',
    isShown: can_check,
  },
  {
    id: 'check-test',
    template: `/check-test 10 ${SAMPLE_EMAIL} "тестовый чек"`,
    description: 'То же, что /check, но помечается как тестовый запрос; доступно только при включённом на сервере тестовом режиме платежей.',
    isShown: (c) => can_check(c) && c.paymentsTestMode,
  },
  {
    id: 'pay-list',
    template: '/pay-list',
    description:
      'Показать список участников, которым разрешена слэш-команда /pay в этой теме (или доступ на всё пространство). Доступно владельцу, админу или платформенному менеджеру.',
    isShown: manages,
  },
  {
    id: 'pay-allow',
    template: '/pay-allow @username',
    description: 'Выдать пользователю право вызывать /pay в этой теме. Укажите @ник (латиница, цифры, _). Владелец или админ.',
    isShown: manages,
  },
  {
    id: 'pay-deny',
    template: '/pay-deny @username',
    description: 'Снять право на /pay в этой теме у указанного @ника. Владелец или админ.',
    isShown: manages,
  },
  {
    id: 'integration-list',
    template: '/integration-list',
    description: 'Показать, у каких пространств включены интеграции Tochka и CloudKassir. Только для платформенного менеджера.',
    isShown: integrates,
  },
  {
    id: 'integration-enable-tochka',
    template: '/integration-enable tochka my-workspace',
    description:
      'Подключить модуль Tochka для пространства. В конце — имя пространства, slug или UUID (как в списке пространств). Пробелы в названии допускаются.',
    isShown: integrates,
  },
  {
    id: 'integration-disable-tochka',
    template: '/integration-disable tochka my-workspace',
    description: 'Отключить модуль Tochka для указанного пространства.',
    isShown: integrates,
  },
  {
    id: 'integration-enable-cloudkassir',
    template: '/integration-enable cloudkassir my-workspace',
    description: 'Подключить модуль CloudKassir (касса) для указанного пространства.',
    isShown: integrates,
  },
  {
    id: 'integration-disable-cloudkassir',
    template: '/integration-disable cloudkassir my-workspace',
    description: 'Отключить модуль CloudKassir для указанного пространства.',
    isShown: integrates,
  },
];

/** Every hint the user may run in the topic, in table order. */
export function slash_hint_list(context: SlashHintContext): SlashHint[] {
  return RULES.filter((rule) => rule.isShown(context)).map(({ id, template, description }) => ({ id, template, description }));
}

export type ComposerFacts = { text: string; isEditing: boolean; hasAttachment: boolean };

/** The hints to offer for what the composer holds now. */
export function slash_hints_for(composer: ComposerFacts, context: SlashHintContext): SlashHint[] {
  if (composer.isEditing || composer.hasAttachment) return [];
  const firstLine = composer.text.split(/\r?\n/, 1)[0].trimStart();
  if (!firstLine.startsWith('/') || is_complete_slash_command(firstLine)) return [];
  const typed = firstLine.toLowerCase();
  return slash_hint_list(context).filter((hint) => hint.template.toLowerCase().startsWith(typed));
}
