// What a composer text that is a slash command does (the send path hands it here first). In any
// conversation the integration manager's commands; in a workspace topic the /check, /pay-test and
// /pay families, recognised by how the text begins, so a topic text that begins like a command
// but is none gets that command's format error instead of being sent.
import { SAMPLE_EMAIL } from './hints';
import { parse_integration_command, parse_slash_command, type SlashCommand } from './grammar';
import type { PaymentModuleKey, PaymentRequest, ReceiptRequest } from '../api/paymentsApi';
import type { FiscalReceipt, IntegrationModule, PaymentPermission } from '../api/records';

export type CommandPlace = { kind: 'topic'; workspaceId: string; topicId: string } | { kind: 'other' };

export type CommandInput = {
  /** The composer's text, trimmed. */
  text: string;
  place: CommandPlace;
  hasAttachment: boolean;
  hasUser: boolean;
};

export type CommandOutcome =
  /** Not a command: the text is sent as a message. */
  | { kind: 'not-command' }
  /** Claimed, and nothing is to be done or shown. */
  | { kind: 'ignored' }
  | { kind: 'done'; info: string | null }
  | { kind: 'failed'; error: string };

/** The service and the clipboard, as the commands use them. */
export type CommandCalls = {
  createPayment(request: PaymentRequest, isTest: boolean): Promise<unknown>;
  createReceipt(request: ReceiptRequest): Promise<FiscalReceipt>;
  listPermissions(topic: { workspaceId: string; topicId: string }): Promise<PaymentPermission[]>;
  allow(topic: { workspaceId: string; topicId: string }, username: string): Promise<PaymentPermission>;
  deny(topic: { workspaceId: string; topicId: string }, username: string): Promise<void>;
  listModules(module: PaymentModuleKey): Promise<IntegrationModule[]>;
  switchModule(module: PaymentModuleKey, action: 'enable' | 'disable', workspace: string): Promise<IntegrationModule>;
  /** Writes the text to the clipboard; false when that failed. */
  copy(text: string): Promise<boolean>;
};

export const COMMAND_TEXT = {
  integrationFormat:
    'Неверный формат команды. Примеры: /integration-enable tochka id-или-имя-пространства, /integration-disable tochka id-или-имя-пространства, /integration-list',
  integrationAttachment: 'Слэш-команды интеграций не поддерживают вложения',
  integrationModules: 'Сейчас поддерживаются только модули Точка и CloudKassir',
  noIntegrations: 'Подключений интеграций пока нет',
  checkAttachment: 'Слэш-команды /check и /check-test не поддерживают вложения',
  checkFormat: `Неверный формат. Примеры: /check 1500 ${SAMPLE_EMAIL} "консультация", /check-test 10 ${SAMPLE_EMAIL} "тестовый чек"`,
  payTestAttachment: 'Слэш-команда /pay-test не поддерживает вложения',
  payTestFormat: `Неверный формат команды. Пример: /pay-test 500 "тест" ${SAMPLE_EMAIL}`,
  payTestDone: 'Тестовый платёж создан и сразу подтверждён',
  payAttachment: 'Слэш-команды /pay не поддерживают вложения',
  payFormat: `Неверный формат команды. Примеры: /pay 500 "за подписку" ${SAMPLE_EMAIL}, /pay-test 500 "тест" +79001234567, /pay-allow @username, /pay-deny @username, /pay-list`,
  noPermissions: 'Нет прав на оплату через /pay для этой темы',
} as const;

const MODULE_NAMES: Readonly<Record<PaymentModuleKey, string>> = { tochka: 'Точка', cloudkassir: 'CloudKassir' };

function is_module(key: string): key is PaymentModuleKey {
  return key === 'tochka' || key === 'cloudkassir';
}

const failed = (error: unknown): CommandOutcome => ({ kind: 'failed', error: error instanceof Error ? error.message : String(error) });
const done = (info: string | null = null): CommandOutcome => ({ kind: 'done', info });
const refuse = (error: string): CommandOutcome => ({ kind: 'failed', error });

function workspace_label(module: IntegrationModule): string {
  return module.workspace_name.trim() || module.workspace_id;
}

async function list_integrations(calls: CommandCalls): Promise<CommandOutcome> {
  const [bank, kassa] = await Promise.all([calls.listModules('tochka'), calls.listModules('cloudkassir')]);
  const line = (title: string, modules: IntegrationModule[]) =>
    modules.length > 0 ? `${title}: ${modules.map((m) => `${workspace_label(m)} (${m.status})`).join(', ')}` : null;
  const lines = [line('Точка', bank), line('CloudKassir', kassa)].filter((l): l is string => l !== null);
  return done(lines.length > 0 ? lines.join(' | ') : COMMAND_TEXT.noIntegrations);
}

async function run_integration(command: SlashCommand, calls: CommandCalls): Promise<CommandOutcome> {
  if (command.kind === 'integration-list') return list_integrations(calls);
  if (command.kind !== 'integration-switch') return { kind: 'not-command' };
  if (!is_module(command.module)) return refuse(COMMAND_TEXT.integrationModules);
  const module = await calls.switchModule(command.module, command.action, command.workspace);
  const verb = command.action === 'enable' ? 'подключен' : 'отключен';
  return done(`${MODULE_NAMES[command.module]} ${verb} для пространства ${workspace_label(module)}`);
}

type Topic = { workspaceId: string; topicId: string };

async function run_check(text: string, topic: Topic, hasAttachment: boolean, calls: CommandCalls): Promise<CommandOutcome> {
  if (hasAttachment) return refuse(COMMAND_TEXT.checkAttachment);
  const command = parse_slash_command(text);
  if (command?.kind !== 'check') return refuse(COMMAND_TEXT.checkFormat);
  const contact = command.contact;
  const receipt = await calls.createReceipt({
    ...topic,
    amountMinor: command.amountRub * 100,
    itemLabel: command.itemLabel,
    customerEmail: 'customerEmail' in contact ? contact.customerEmail : null,
    customerPhone: 'customerPhone' in contact ? contact.customerPhone : null,
    ...(command.isTest ? { testMode: true as const } : {}),
  });
  const copied = await calls.copy(receipt.id);
  const head = command.isTest ? 'Тестовый запрос чека отправлен' : 'Чек сформирован';
  return done(`${head}: ${receipt.id}${copied ? ' (ID скопирован)' : ''}`);
}

function payment_request(command: Extract<SlashCommand, { kind: 'pay' }>, topic: Topic): PaymentRequest {
  return { ...topic, amountRub: command.amountRub, purpose: command.purpose, ...(command.contact ?? {}) };
}

async function run_pay_test(text: string, topic: Topic, hasAttachment: boolean, calls: CommandCalls): Promise<CommandOutcome> {
  if (hasAttachment) return refuse(COMMAND_TEXT.payTestAttachment);
  const command = parse_slash_command(text);
  if (command?.kind !== 'pay' || !command.isTest) return refuse(COMMAND_TEXT.payTestFormat);
  await calls.createPayment(payment_request(command, topic), true);
  return done(COMMAND_TEXT.payTestDone);
}

async function run_pay(text: string, topic: Topic, hasAttachment: boolean, calls: CommandCalls): Promise<CommandOutcome> {
  if (hasAttachment) return refuse(COMMAND_TEXT.payAttachment);
  const command = parse_slash_command(text);
  switch (command?.kind) {
    case 'pay-list': {
      const permissions = await calls.listPermissions(topic);
      if (permissions.length === 0) return done(COMMAND_TEXT.noPermissions);
      const names = permissions.map((p) => `@${p.username}${p.scope === 'workspace' ? ' (всё пространство)' : ''}`);
      return done(`Доступ к оплате (/pay): ${names.join(', ')}`);
    }
    case 'pay-allow': {
      const permission = await calls.allow(topic, command.username);
      return done(`Доступ к оплате (/pay) выдан пользователю @${permission.username}`);
    }
    case 'pay-deny':
      await calls.deny(topic, command.username);
      return done(`Доступ к чату для команды /pay снят у пользователя @${command.username}`);
    case 'pay':
      if (command.isTest) break;
      await calls.createPayment(payment_request(command, topic), false);
      // The card itself arrives as a topic message from the service.
      return done();
    default:
      break;
  }
  return refuse(COMMAND_TEXT.payFormat);
}

/** Runs the composer's text as a command when it is one; each failure carries the text to show. */
export async function run_slash_command(input: CommandInput, calls: CommandCalls): Promise<CommandOutcome> {
  const { text, place, hasAttachment } = input;
  try {
    if (text.toLowerCase().startsWith('/integration-')) {
      if (hasAttachment) return refuse(COMMAND_TEXT.integrationAttachment);
      const command = parse_integration_command(text);
      return command ? await run_integration(command, calls) : refuse(COMMAND_TEXT.integrationFormat);
    }
    if (place.kind !== 'topic') return { kind: 'not-command' };
    const isCommand = text.startsWith('/check') || text.startsWith('/pay');
    if (!isCommand) return { kind: 'not-command' };
    if (!input.hasUser) return { kind: 'ignored' };
    const topic = { workspaceId: place.workspaceId, topicId: place.topicId };
    if (text.startsWith('/check')) return await run_check(text, topic, hasAttachment, calls);
    if (text.startsWith('/pay-test')) return await run_pay_test(text, topic, hasAttachment, calls);
    return await run_pay(text, topic, hasAttachment, calls);
  } catch (error) {
    return failed(error);
  }
}

