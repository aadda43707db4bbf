import { describe, expect, it, vi } from 'vitest';
import { is_complete_slash_command, parse_slash_command } from './grammar';
import { slash_hint_list, slash_hints_for, type SlashHintContext } from './hints';
import { COMMAND_TEXT, run_slash_command, type CommandCalls, type CommandInput } from './runSlashCommand';

const LONG = 'я'.repeat(140);

describe('the slash grammar', () => {
  it.each([
    ['/pay 500 "за подписку" a@b.ru', { kind: 'pay', isTest: false, amountRub: 500, purpose: 'за подписку', contact: { customerEmail: 'a@b.ru' } }],
    ['/pay 5 "x"', { kind: 'pay', isTest: false, amountRub: 5, purpose: 'x', contact: null }],
    ['  /pay\t500\n" пробелы "   +79001234567 ', { kind: 'pay', isTest: false, amountRub: 500, purpose: 'пробелы', contact: { customerPhone: '+79001234567' } }],
    [`/pay 1 "${LONG}"`, { kind: 'pay', isTest: false, amountRub: 1, purpose: LONG, contact: null }],
    ['/pay-test 100 "тест" a@b', { kind: 'pay', isTest: true, amountRub: 100, purpose: 'тест', contact: { customerEmail: 'a@b' } }],
    ['/check 1500 a@b "консультация"', { kind: 'check', isTest: false, amountRub: 1500, contact: { customerEmail: 'a@b' }, itemLabel: 'консультация' }],
    ['/check-test 10 89001234567 "чек"', { kind: 'check', isTest: true, amountRub: 10, contact: { customerPhone: '89001234567' }, itemLabel: 'чек' }],
    ['/pay-list', { kind: 'pay-list' }],
    ['/pay-allow @Mixed_Case', { kind: 'pay-allow', username: 'Mixed_Case' }],
    [`/pay-deny ${'a'.repeat(32)}`, { kind: 'pay-deny', username: 'a'.repeat(32) }],
    ['/INTEGRATION-LIST', { kind: 'integration-list' }],
    ['/Integration-Enable TOCHKA  Магазин  Ромашка ', { kind: 'integration-switch', action: 'enable', module: 'tochka', workspace: 'Магазин  Ромашка' }],
  ])('reads %j', (text, command) => {
    expect(parse_slash_command(text)).toEqual(command);
    expect(is_complete_slash_command(text)).toBe(true);
  });

  it.each([
    ['an amount of 0', '/pay 0 "x"'],
    ['a leading zero', '/pay 0500 "x"'],
    ['decimals', '/pay 12.5 "x"'],
    ['a negative amount', '/pay -5 "x"'],
    ['an empty purpose', '/pay 5 "  "'],
    ['141 characters', `/pay 5 "${LONG}я"`],
    ['a line break in the purpose', '/pay 5 "a\nb"'],
    ['a quote in the purpose', '/pay 5 "a"b"'],
    ['two contacts', '/pay 5 "x" a@b c@d'],
    ['the contact after the item', '/check 1500 "консультация" a@b'],
    ['a check without contact', '/check 1500 "консультация"'],
    ['33 characters', `/pay-allow ${'a'.repeat(33)}`],
    ['a Cyrillic name', '/pay-allow @имя'],
    ['a list with more', '/pay-list now'],
    ['the wrong case', '/PAY 5 "x"'],
    ['a longer word', '/payment 5 "x"'],
    ['an integration without a workspace', '/integration-enable tochka   '],
    ['an enable without a module', '/integration-enable'],
  ])('refuses %s', (_name, text) => {
    expect(parse_slash_command(text)).toBeNull();
  });
});

const EVERYTHING: SlashHintContext = {
  canCreatePayment: true,
  tochkaReady: true,
  cloudKassirReady: true,
  paymentsTestMode: true,
  canManagePaymentPermissions: true,
  isPlatformIntegrationManager: true,
};
const NOTHING: SlashHintContext = { ...EVERYTHING, canCreatePayment: false, canManagePaymentPermissions: false, isPlatformIntegrationManager: false };
const ids = (text: string, context: SlashHintContext, extra: Partial<{ isEditing: boolean; hasAttachment: boolean }> = {}) =>
  slash_hints_for({ text, isEditing: false, hasAttachment: false, ...extra }, context).map((h) => h.id);

describe('the slash hints', () => {
  it('offers the commands the user may run whose template begins with the first line', () => {
    expect(ids('/pa', EVERYTHING)).toEqual(['pay', 'pay-test', 'pay-list', 'pay-allow', 'pay-deny']);
    expect(ids('  /PAY-', EVERYTHING)).toEqual(['pay-test', 'pay-list', 'pay-allow', 'pay-deny']);
    expect(ids('/pa', { ...EVERYTHING, paymentsTestMode: false, canManagePaymentPermissions: false })).toEqual(['pay']);
    expect(ids('/pa', { ...EVERYTHING, tochkaReady: false })).toEqual(['pay-list', 'pay-allow', 'pay-deny']);
    expect(ids('/', NOTHING)).toEqual([]);
    expect(ids('/integration-e', { ...NOTHING, isPlatformIntegrationManager: true })).toEqual(['integration-enable-tochka', 'integration-enable-cloudkassir']);
  });

  it('offers nothing for a whole command, an edit, an attachment or text that is not a command', () => {
    expect(ids('/pay-list', EVERYTHING)).toEqual([]);
    expect(ids('/pa', EVERYTHING, { isEditing: true })).toEqual([]);
    expect(ids('/pa', EVERYTHING, { hasAttachment: true })).toEqual([]);
    expect(ids('привет /pa', EVERYTHING)).toEqual([]);
    expect(ids('', EVERYTHING)).toEqual([]);
    // Only the first line counts.
    expect(ids('/pa\nвторая строка', EVERYTHING)).toHaveLength(5);
  });

  it('keeps the table order and each template is a command of its own', () => {
    const all = slash_hint_list(EVERYTHING);
    expect(all).toHaveLength(12);
    for (const hint of all) expect(is_complete_slash_command(hint.template)).toBe(true);
  });
});

function calls(overrides: Partial<CommandCalls> = {}): CommandCalls {
  return {
    createPayment: vi.fn(async () => ({})),
    createReceipt: vi.fn(async () => ({ id: 'r-1', status: 'queued', receiptUrl: null, updatedAt: 1 })),
    listPermissions: vi.fn(async () => []),
    allow: vi.fn(async (_topic, username: string) => ({ username: username.toLowerCase(), scope: 'topic' })),
    deny: vi.fn(async () => undefined),
    listModules: vi.fn(async () => []),
    switchModule: vi.fn(async (_m, _a, workspace: string) => ({ workspace_id: 'w-1', workspace_name: ` ${workspace} `, status: 'enabled' })),
    copy: vi.fn(async () => true),
    ...overrides,
  };
}

const TOPIC: CommandInput['place'] = { kind: 'topic', workspaceId: 'w', topicId: 't' };
const run = (text: string, c: CommandCalls, extra: Partial<CommandInput> = {}) =>
  run_slash_command({ text, place: TOPIC, hasAttachment: false, hasUser: true, ...extra }, c);

describe('running a slash command', () => {
  it('creates a payment with the contact the text names, and only that', async () => {
    const c = calls();
    expect(await run('/pay 500 "за подписку" +79001234567', c)).toEqual({ kind: 'done', info: null });
    expect(c.createPayment).toHaveBeenCalledWith({ workspaceId: 'w', topicId: 't', amountRub: 500, purpose: 'за подписку', customerPhone: '+79001234567' }, false);
    await run('/pay 5 "x"', c);
    expect(c.createPayment).toHaveBeenLastCalledWith({ workspaceId: 'w', topicId: 't', amountRub: 5, purpose: 'x' }, false);
    expect(await run('/pay-test 100 "тест" a@b', c)).toEqual({ kind: 'done', info: COMMAND_TEXT.payTestDone });
    expect(c.createPayment).toHaveBeenLastCalledWith({ workspaceId: 'w', topicId: 't', amountRub: 100, purpose: 'тест', customerEmail: 'a@b' }, true);
  });

  it('answers each family with its own format error, and sends other texts as messages', async () => {
    const c = calls();
    expect(await run('/payment 5 "x"', c)).toEqual({ kind: 'failed', error: COMMAND_TEXT.payFormat });
    expect(await run('/pay-testing 5 "x"', c)).toEqual({ kind: 'failed', error: COMMAND_TEXT.payTestFormat });
    expect(await run('/checkout', c)).toEqual({ kind: 'failed', error: COMMAND_TEXT.checkFormat });
    expect(await run('/integration-enable', c)).toEqual({ kind: 'failed', error: COMMAND_TEXT.integrationFormat });
    expect(await run('/other', c)).toEqual({ kind: 'not-command' });
    expect(await run('/Pay 5 "x"', c)).toEqual({ kind: 'not-command' });
    expect(c.createPayment).not.toHaveBeenCalled();
  });

  it('treats the topic commands as text outside topics, but not the integration commands', async () => {
    const c = calls();
    const elsewhere = { place: { kind: 'other' } as const };
    expect(await run('/pay 500 "x"', c, elsewhere)).toEqual({ kind: 'not-command' });
    expect(await run('/integration-list', c, elsewhere)).toEqual({ kind: 'done', info: 'Подключений интеграций пока нет' });
  });

  it('refuses attachments with the text of each family', async () => {
    const c = calls();
    const withFile = { hasAttachment: true };
    expect(await run('/pay 5 "x"', c, withFile)).toEqual({ kind: 'failed', error: COMMAND_TEXT.payAttachment });
    expect(await run('/pay-test 5 "x"', c, withFile)).toEqual({ kind: 'failed', error: COMMAND_TEXT.payTestAttachment });
    expect(await run('/check 5 a@b "x"', c, withFile)).toEqual({ kind: 'failed', error: COMMAND_TEXT.checkAttachment });
    expect(await run('/integration-list', c, withFile)).toEqual({ kind: 'failed', error: COMMAND_TEXT.integrationAttachment });
  });

  it('copies a new receipt id and says whether the copy worked', async () => {
    const c = calls();
    expect(await run('/check 12 a@b "консультация"', c)).toEqual({ kind: 'done', info: 'Чек сформирован: r-1 (ID скопирован)' });
    expect(c.createReceipt).toHaveBeenCalledWith({ workspaceId: 'w', topicId: 't', amountMinor: 1200, itemLabel: 'консультация', customerEmail: 'a@b', customerPhone: null });
    const noClipboard = calls({ copy: vi.fn(async () => false) });
    expect(await run('/check-test 10 +79001234567 "чек"', noClipboard)).toEqual({ kind: 'done', info: 'Тестовый запрос чека отправлен: r-1' });
    expect(noClipboard.createReceipt).toHaveBeenCalledWith(expect.objectContaining({ customerEmail: null, customerPhone: '+79001234567', testMode: true }));
  });

  it('lists, grants and withdraws /pay permissions with the names as the server and the user gave them', async () => {
    const c = calls({ listPermissions: vi.fn(async () => [{ username: 'anna', scope: 'topic' }, { username: 'boris', scope: 'workspace' }]) });
    expect(await run('/pay-list', c)).toEqual({ kind: 'done', info: 'Доступ к оплате (/pay): @anna, @boris (всё пространство)' });
    expect(await run('/pay-list', calls())).toEqual({ kind: 'done', info: COMMAND_TEXT.noPermissions });
    expect(await run('/pay-allow @Anna', c)).toEqual({ kind: 'done', info: 'Доступ к оплате (/pay) выдан пользователю @anna' });
    expect(c.allow).toHaveBeenCalledWith({ workspaceId: 'w', topicId: 't' }, 'Anna');
    expect(await run('/pay-deny Anna', c)).toEqual({ kind: 'done', info: 'Доступ к чату для команды /pay снят у пользователя @Anna' });
  });

  it('switches and lists integration modules by name', async () => {
    const c = calls({
      listModules: vi.fn(async (module) =>
        module === 'tochka' ? [{ workspace_id: 'w-1', workspace_name: ' Ромашка ', status: 'enabled' }, { workspace_id: 'w-2', workspace_name: '', status: 'disabled' }] : [],
      ),
    });
    expect(await run('/integration-list', c)).toEqual({ kind: 'done', info: 'Точка: Ромашка (enabled), w-2 (disabled)' });
    expect(await run('/integration-enable CloudKassir Магазин Ромашка', c)).toEqual({ kind: 'done', info: 'CloudKassir подключен для пространства Магазин Ромашка' });
    expect(c.switchModule).toHaveBeenCalledWith('cloudkassir', 'enable', 'Магазин Ромашка');
    expect(await run('/integration-disable stripe shop', c)).toEqual({ kind: 'failed', error: COMMAND_TEXT.integrationModules });
  });

  it('shows the service refusal and leaves the command unclaimed by nobody', async () => {
    const c = calls({ createPayment: vi.fn(async () => Promise.reject(new Error('Нет доступа к /pay в этой теме'))) });
    expect(await run('/pay 5 "x"', c)).toEqual({ kind: 'failed', error: 'Нет доступа к /pay в этой теме' });
    expect(await run('/pay 5 "x"', c, { hasUser: false })).toEqual({ kind: 'ignored' });
  });
});
