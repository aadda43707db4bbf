// The grammar of the slash commands, matched against the whole trimmed composer text. White
// space is any run of blanks, tabs or line breaks; amounts are whole roubles without leading
// zeros; a quoted text is 1 to 140 characters without a double quote or a line break, trimmed,
// and must not become empty; a contact is one word, an e-mail when it holds "@", else a phone.

export type Contact = { customerEmail: string } | { customerPhone: string };

export type SlashCommand =
  | { kind: 'pay'; isTest: boolean; amountRub: number; purpose: string; contact: Contact | null }
  | { kind: 'check'; isTest: boolean; amountRub: number; contact: Contact; itemLabel: string }
  | { kind: 'pay-list' }
  | { kind: 'pay-allow' | 'pay-deny'; username: string }
  | { kind: 'integration-list' }
  | { kind: 'integration-switch'; action: 'enable' | 'disable'; module: string; workspace: string };

const AMOUNT = '([1-9]\\d*)';
const QUOTED = '"([^"\\r\\n]*)"';
const WORD = '(\\S+)';

const PAY = new RegExp(`^/(pay|pay-test)\\s+${AMOUNT}\\s+${QUOTED}(?:\\s+${WORD})?$`);
const CHECK = new RegExp(`^/(check|check-test)\\s+${AMOUNT}\\s+${WORD}\\s+${QUOTED}$`);
const PAY_LIST = /^\/pay-list$/;
const PAY_GRANT = /^\/(pay-allow|pay-deny)\s+@?([A-Za-z0-9_]{1,32})$/;
const INTEGRATION_LIST = /^\/integration-list$/i;
const INTEGRATION_SWITCH = /^\/integration-(enable|disable)\s+([A-Za-z0-9_-]+)\s+([\s\S]*)$/i;

export const MAX_QUOTED_LENGTH = 140;

/** The quoted text's content: 1 to 140 characters, trimmed and not empty; else null. */
function quoted(raw: string): string | null {
  const length = [...raw].length;
  if (length < 1 || length > MAX_QUOTED_LENGTH) return null;
  const text = raw.trim();
  return text === '' ? null : text;
}

export function contact_of(token: string): Contact {
  return token.includes('@') ? { customerEmail: token } : { customerPhone: token };
}

function amount(digits: string): number | null {
  const value = Number(digits);
  return Number.isSafeInteger(value) ? value : null;
}

/** The command the whole text is, or null. */
export function parse_slash_command(input: string): SlashCommand | null {
  const text = input.trim();
  const pay = PAY.exec(text);
  if (pay) {
    const rub = amount(pay[2]);
    const purpose = quoted(pay[3]);
    if (rub === null || purpose === null) return null;
    return { kind: 'pay', isTest: pay[1] === 'pay-test', amountRub: rub, purpose, contact: pay[4] ? contact_of(pay[4]) : null };
  }
  const check = CHECK.exec(text);
  if (check) {
    const rub = amount(check[2]);
    const itemLabel = quoted(check[4]);
    if (rub === null || itemLabel === null) return null;
    return { kind: 'check', isTest: check[1] === 'check-test', amountRub: rub, contact: contact_of(check[3]), itemLabel };
  }
  if (PAY_LIST.test(text)) return { kind: 'pay-list' };
  const grant = PAY_GRANT.exec(text);
  if (grant) return { kind: grant[1] as 'pay-allow' | 'pay-deny', username: grant[2] };
  const integration = parse_integration_command(text);
  return integration;
}

/** An integration command (any letter case), or null. */
export function parse_integration_command(input: string): SlashCommand | null {
  const text = input.trim();
  if (INTEGRATION_LIST.test(text)) return { kind: 'integration-list' };
  const change = INTEGRATION_SWITCH.exec(text);
  if (!change) return null;
  const workspace = change[3].trim();
  if (workspace === '') return null;
  return { kind: 'integration-switch', action: change[1].toLowerCase() as 'enable' | 'disable', module: change[2].toLowerCase(), workspace };
}

/** Whether the text is a whole command already, so no hint needs offering (`is_complete_slash_command`). */
export function is_complete_slash_command(text: string): boolean {
  return parse_slash_command(text) !== null;
}
