// The texts of refused payment and integration calls. Both families show the server's own
// `message` first (the bank's and the cash register's answers carry one), then their table.
import { buildSettings } from '../../../buildSettings';
import type { RestFailure } from '../../../session';

const PAYMENT_TEXTS: Readonly<Record<string, string>> = {
  AUTH_REQUIRED: 'Нужно войти заново',
  INVALID_TOKEN: 'Нужно войти заново',
  NOT_FOUND: 'Пространство или тема не найдены',
  NOT_MEMBER: 'Вы не состоите в этом пространстве',
  PAYMENT_PERMISSION_REQUIRED: 'Нет доступа к /pay в этой теме',
  TOCHKA_NOT_CONFIGURED: 'Интеграция Точки ещё не настроена',
  TOCHKA_INTEGRATION_NOT_CONNECTED: 'Модуль Tochka не подключен к этому пространству',
  TOCHKA_INTEGRATION_NOT_CONFIGURED: 'Модуль Tochka подключен, но ещё не настроен владельцем пространства',
  TOCHKA_INTEGRATION_DISABLED: 'Модуль Tochka отключен',
  TOCHKA_CREATE_FAILED: 'Точка не приняла создание QR',
  PAYMENT_TEST_MODE_DISABLED: 'Тестовый режим платежей отключён на сервере (включите QUEN_PAYMENTS_TEST_MODE)',
  TOCHKA_VALIDATE_FAILED: 'Точка не приняла проверку реквизитов',
  CLOUDKASSIR_INTEGRATION_NOT_CONNECTED: 'Модуль CloudKassir не подключен к этому пространству',
  CLOUDKASSIR_INTEGRATION_NOT_CONFIGURED: 'Модуль CloudKassir подключен, но ещё не настроен владельцем пространства',
  CLOUDKASSIR_INTEGRATION_DISABLED: 'Модуль CloudKassir отключен',
  CLOUDKASSIR_NOT_CONFIGURED: 'CloudKassir ещё не настроен',
  CLOUDKASSIR_VALIDATE_FAILED: 'CloudKassir не принял проверку реквизитов',
  WORKSPACE_REF_AMBIGUOUS: 'Найдено несколько пространств с таким именем, укажите UUID',
  WORKSPACE_NOT_FOUND: 'Пространство не найдено',
  FORBIDDEN_PAYMENT_PERMISSION_MANAGER: 'Управлять доступом к /pay могут только owner и admin пространства',
  FORBIDDEN_WORKSPACE_OWNER_ONLY: 'Изменять реквизиты интеграции может только owner пространства',
  INVALID_USERNAME: 'Некорректный username',
  USER_NOT_FOUND: 'Пользователь не найден',
  TARGET_NOT_MEMBER: 'Этот пользователь не состоит в пространстве',
  ALREADY_ALLOWED: 'Доступ к /pay для этой темы уже выдан',
  ALREADY_ALLOWED_WORKSPACE: 'У пользователя уже есть доступ к /pay на всё пространство',
  PAYMENT_PERMISSION_NOT_FOUND: 'Для этого пользователя нет topic-доступа к /pay',
  WORKSPACE_WIDE_PERMISSION_REMAINS: 'У пользователя остаётся доступ к /pay на всё пространство',
  FISCAL_RECEIPT_ALREADY_EXISTS: 'Чек по этому платежу уже сформирован',
  FISCAL_RECEIPT_NOT_FOUND: 'Чек не найден',
  PAYMENT_NOT_FOUND: 'Платёж не найден или ещё не оплачен',
  DEFAULT_SBP_TOPIC_NOT_SET: 'Владелец пространства не выбрал чат по умолчанию для платежей (настройки Tochka)',
  WOO_ORDER_MESSAGE_INVALID: 'Сообщение не распознано как заказ WooCommerce',
  WOO_ORDER_UNSUPPORTED_CURRENCY: 'Валюта заказа не RUB — QR недоступен',
  WOO_ORDER_DELIVERY_MISMATCH: 'Данные заказа не совпадают с вебхуком',
};

function status_text(status: number): string {
  return status > 0 ? String(status) : '?';
}

/** `payments_error_text`: the server's message, the code's text, the code, else "payments (<status>)". */
export function payments_error_text(failure: RestFailure): string {
  if (failure.message) return failure.message;
  const code = failure.code;
  if (code === 'FORBIDDEN_PLATFORM_INTEGRATION_MANAGER') {
    return `Подключать интеграции пространств сейчас может только @${buildSettings.integration_manager_handle}`;
  }
  if (code) return PAYMENT_TEXTS[code] ?? code;
  return `payments (${status_text(failure.status)})`;
}

export type ShopCallFamily = 'woocommerce' | 'contact-forms';

const SHOP_ONLY_TEXTS: Readonly<Record<string, string>> = {
  NOT_MEMBER: 'Нет доступа к теме',
  NO_CUSTOMER_EMAIL: 'В заказе нет email клиента',
  WOO_ORDER_MESSAGE_INVALID: 'Сообщение заказа повреждено',
  FENNOX_SEND_MAIL_NOT_CONFIGURED: 'Не настроен Fennox send-mail (QUEN_FENNOX_SEND_MAIL_URL / TOKEN)',
  EMAIL_SEND_FAILED: 'Не удалось отправить письмо через Fennox',
};

/** The texts of the shop (WooCommerce) and site-form calls. */
export function shop_error_text(failure: RestFailure, family: ShopCallFamily): string {
  if (failure.message) return failure.message;
  switch (failure.code) {
    case 'AUTH_REQUIRED':
    case 'INVALID_TOKEN':
      return 'Нужно войти заново';
    case 'NOT_FOUND':
      return 'Пространство или привязка не найдены';
    case 'FORBIDDEN_WORKSPACE_OWNER_ONLY':
      return family === 'woocommerce' ? 'Только владелец пространства может настраивать WooCommerce' : 'Только владелец пространства может настраивать заявки с сайта';
    case 'INVALID_INPUT':
      return 'Некорректные данные';
    case null:
      return `${family === 'woocommerce' ? 'WooCommerce' : 'Заявки с сайта'} (${status_text(failure.status)})`;
    default:
      return (family === 'woocommerce' ? SHOP_ONLY_TEXTS[failure.code] : undefined) ?? failure.code;
  }
}
