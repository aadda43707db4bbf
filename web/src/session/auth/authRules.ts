// Input rules of the sign-in forms. The local service checks the same rules again; these only
// spare the user a round trip and give the exact texts.
import { CONFIRMATION_CODE_PREFIX } from './oauth/oauthTexts';
import { AUTH_TEXT } from './authTexts';

export const USERNAME_MAX = 16;
export const PASSWORD_MIN = 8;
export const PASSWORD_MAX = 256;

/** Trimmed, lower-cased, only a-z 0-9 _; empty when the result is not 1 to 16 characters. */
export function normalize_username(raw: string): string {
  const cleaned = raw.trim().toLowerCase().replace(/[^a-z0-9_]/g, '');
  return cleaned.length >= 1 && cleaned.length <= USERNAME_MAX ? cleaned : '';
}

export function normalize_email(raw: string): string {
  return raw.trim().toLowerCase();
}

/** One "@", a non-empty local part, and a domain with a dot that has a character on each side. */
export function is_email_form(raw: string): boolean {
  const email = normalize_email(raw);
  const at = email.indexOf('@');
  if (at <= 0 || at !== email.lastIndexOf('@')) return false;
  if (/\s/.test(email)) return false;
  const domain = email.slice(at + 1);
  const dot = domain.indexOf('.', 1);
  return dot > 0 && dot < domain.length - 1;
}

export type RegistrationInput = {
  email: string;
  password: string;
  password2: string;
  username: string;
  inviteCode: string;
  /** Registration needs no invite: it is open, the page is the second edition, or a link was accepted. */
  inviteOptional: boolean;
};

/** The first rule the input breaks, in the order the form checks them, or null. */
export function registration_error(input: RegistrationInput): string | null {
  if (!is_email_form(input.email)) return AUTH_TEXT.invalidEmail;
  if (input.password.length < PASSWORD_MIN) return AUTH_TEXT.shortPassword;
  if (input.password !== input.password2) return AUTH_TEXT.passwordsDiffer;
  if (!normalize_username(input.username)) return AUTH_TEXT.invalidUsername;
  if (!input.inviteOptional && !input.inviteCode.trim()) return AUTH_TEXT.inviteRequired;
  return null;
}

function random_hex4(): string {
  const bytes = new Uint8Array(2);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** A user name made from an e-mail text: its local part cut to 11 characters plus "_" and 4 hex digits. */
export function suggest_username(email: string, hex4: () => string = random_hex4): string {
  const at = email.indexOf('@');
  const source = at > 0 ? email.slice(0, at) : email;
  const base = source.toLowerCase().replace(/[^a-z0-9_]/g, '').slice(0, 11) || 'user';
  return `${base}_${hex4()}`;
}

/** Whether a failure reads as an abort of the request (time-out or cancelled). */
function is_abort_like(error: unknown): boolean {
  if (error instanceof DOMException && error.name === 'AbortError') return true;
  if (error instanceof Error && error.name === 'AbortError') return true;
  const message = error instanceof Error ? error.message : String(error);
  const lower = message.toLowerCase();
  return lower.includes('abort') && lower.includes('signal');
}

/** The message line and failing boot item text for a failure during the identity boot. */
export function boot_failure_text(error: unknown): string {
  if (is_abort_like(error)) return AUTH_TEXT.bootAborted;
  if (error instanceof TypeError && /fetch|network/i.test(error.message)) return AUTH_TEXT.bootNetwork;
  return error instanceof Error ? error.message : String(error);
}

export function error_text(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export type MessageBlock =
  | { kind: 'success'; title: string; text: string }
  | { kind: 'notice'; title: string; text: string }
  | { kind: 'status'; text: string }
  | { kind: 'error'; text: string };

/** How the screen's message block presents the provider's one message line. */
export function message_block(message: string, pendingEmail: string | null): MessageBlock | null {
  if (!message) return null;
  const verifiedPrefix = 'Почта подтверждена.';
  if (message.startsWith(verifiedPrefix)) {
    const rest = message.slice(verifiedPrefix.length).trim();
    return { kind: 'success', title: 'Почта подтверждена', text: rest || 'Теперь войдите в аккаунт.' };
  }
  if (pendingEmail && message.startsWith('Аккаунт создан')) {
    return { kind: 'notice', title: 'Проверьте почту', text: message };
  }
  // The desktop's line while it waits for the browser: information, not a failure.
  if (message.startsWith(CONFIRMATION_CODE_PREFIX)) return { kind: 'status', text: message };
  return { kind: 'error', text: message };
}
