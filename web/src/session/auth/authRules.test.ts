import { describe, expect, it } from 'vitest';
import {
  boot_failure_text,
  is_email_form,
  message_block,
  normalize_username,
  registration_error,
  suggest_username,
  type RegistrationInput,
} from './authRules';

describe('normalize_username', () => {
  it.each([
    ['Ab_c!', 'ab_c'],
    ['  Ivan.Petrov  ', 'ivanpetrov'],
    ['a'.repeat(16), 'a'.repeat(16)],
    ['a'.repeat(17), ''],
    ['!!!', ''],
    ['Имя', ''],
  ])('%j becomes %j', (raw, expected) => {
    expect(normalize_username(raw)).toBe(expected);
  });
});

describe('is_email_form', () => {
  it.each([
    ['ann@example.com', true],
    ['  Ann@Example.COM ', true],
    ['a@b.c', true],
    ['@example.com', false],
    ['ann@@example.com', false],
    ['ann@example', false],
    ['ann@.com', false],
    ['ann@example.', false],
    ['an n@example.com', false],
    ['ann@exa mple.com', false],
  ])('%j -> %s', (raw, ok) => {
    expect(is_email_form(raw)).toBe(ok);
  });
});

describe('registration_error', () => {
  const good: RegistrationInput = {
    email: 'ann@example.com',
    password: 'secret-12',
    password2: 'secret-12',
    username: 'ann',
    inviteCode: 'CODE',
    inviteOptional: false,
  };

  it.each<[string, Partial<RegistrationInput>, string | null]>([
    ['valid input', {}, null],
    ['a bad e-mail first, even with other faults', { email: 'ann', password: '1' }, 'Укажите корректный email'],
    ['a short password', { password: '1234567', password2: '1234567' }, 'Пароль: минимум 8 символов'],
    ['different passwords', { password2: 'secret-13' }, 'Пароли не совпадают'],
    ['a 17-character user name', { username: 'a'.repeat(17) }, 'Имя пользователя: a-z 0-9 _ 1–16'],
    ['a blank invite code when one is needed', { inviteCode: '  ' }, 'Нужен инвайт-код или ссылка-приглашение'],
    ['a blank invite code when registration is open', { inviteCode: '', inviteOptional: true }, null],
  ])('%s', (_name, patch, expected) => {
    expect(registration_error({ ...good, ...patch })).toBe(expected);
  });
});

describe('suggest_username', () => {
  it('keeps only the allowed characters of the local part', () => {
    expect(suggest_username('a.b-c@example.com', () => '0f3a')).toBe('abc_0f3a');
  });

  it('cuts the base to 11 characters so the result fits in 16', () => {
    const name = suggest_username('averyveryverylongname@example.com');
    expect(name).toMatch(/^averyveryve_[0-9a-f]{4}$/);
    expect(name.length).toBe(16);
  });

  it('uses the whole text when "@" comes first, and "user" when nothing is left', () => {
    expect(suggest_username('@Bob', () => '0000')).toBe('bob_0000');
    expect(suggest_username('...@x', () => 'abcd')).toBe('user_abcd');
  });
});

describe('boot_failure_text', () => {
  it.each<[string, unknown, string]>([
    ['an abort', new DOMException('The operation was aborted.', 'AbortError'), 'Не удалось подключиться к серверу'],
    ['a message naming abort and signal', new Error('signal is aborted without reason'), 'Не удалось подключиться к серверу'],
    ['a network type error', new TypeError('Failed to fetch'), 'Нет соединения с сервером'],
    ['anything else', new Error('IndexedDB blocked'), 'IndexedDB blocked'],
  ])('%s', (_name, error, text) => {
    expect(boot_failure_text(error)).toBe(text);
  });
});

describe('message_block', () => {
  it('shows the verified notice with the rest of the message or the default text', () => {
    expect(message_block('Почта подтверждена. Теперь войдите в аккаунт.', null)).toEqual({
      kind: 'success',
      title: 'Почта подтверждена',
      text: 'Теперь войдите в аккаунт.',
    });
    expect(message_block('Почта подтверждена.', null)).toMatchObject({ text: 'Теперь войдите в аккаунт.' });
  });

  it('shows "Проверьте почту" only while an e-mail awaits verification', () => {
    expect(message_block('Аккаунт создан.', 'ann@example.com')).toMatchObject({ kind: 'notice', title: 'Проверьте почту' });
    expect(message_block('Аккаунт создан.', null)).toMatchObject({ kind: 'error' });
  });

  it('shows the desktop hand-off code as a status, not as a failure', () => {
    expect(message_block('Код подтверждения: 3FA21C', null)).toEqual({ kind: 'status', text: 'Код подтверждения: 3FA21C' });
  });

  it('shows nothing without a message', () => {
    expect(message_block('', 'a@b.c')).toBeNull();
  });
});
