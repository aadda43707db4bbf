import { describe, expect, it } from 'vitest';
import {
  ai_dm_result_text,
  authorization_header,
  credits_result_text,
  detailed_error_text,
  format_bytes,
  invite_result_text,
  is_authorized,
  last_seen_text,
  news_result_text,
  read_credits,
  uploads_total,
  users_paging,
} from './adminState';

describe('format_bytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [10240, '10 KB'],
    [1073741824, '1.0 GB'],
    [5 * 1024 ** 5, '5120 TB'],
    [-1, '0 B'],
    [Number.NaN, '0 B'],
    [Number.POSITIVE_INFINITY, '0 B'],
  ])('%s gives %s', (value, text) => {
    expect(format_bytes(value)).toBe(text);
  });
});

describe('who the console speaks as', () => {
  it.each([
    ['admin', 'jwt', '', 'Bearer jwt', true],
    ['admin', 'jwt', 'typed', 'Bearer jwt', true],
    ['not_admin', 'jwt', '', null, false],
    ['not_admin', 'jwt', '  key  ', 'Bearer key', true],
    ['no_jwt', null, '   ', null, false],
    ['no_jwt', null, 'k', 'Bearer k', true],
    ['checking', 'jwt', '', null, false],
  ] as const)('%s with session %s and credential "%s"', (access, token, credential, header, authorized) => {
    expect(authorization_header(access, token, credential)).toBe(header);
    expect(is_authorized(access, credential)).toBe(authorized);
  });
});

describe('read_credits', () => {
  it.each([
    ['12abc', 12],
    ['100', 100],
    ['1000000', 1000000],
    ['0', null],
    ['-5', null],
    ['', null],
    ['abc', null],
    ['1.9', 1],
  ])('"%s" reads %s', (text, amount) => {
    expect(read_credits(text)).toBe(amount);
  });
});

describe('users paging', () => {
  it.each([
    [{ total: 0, limit: 50, offset: 0 }, '0 всего · стр. 1/1', true, true],
    [{ total: 120, limit: 50, offset: 0 }, '120 всего · стр. 1/3', true, false],
    [{ total: 120, limit: 50, offset: 50 }, '120 всего · стр. 2/3', false, false],
    [{ total: 120, limit: 50, offset: 100 }, '120 всего · стр. 3/3', false, true],
    [{ total: 100, limit: 50, offset: 50 }, '100 всего · стр. 2/2', false, true],
  ])('%o', (page, line, isFirst, isLast) => {
    expect(users_paging(page)).toMatchObject({ line, isFirst, isLast });
  });

  it('never goes back below offset 0', () => {
    expect(users_paging({ total: 200, limit: 50, offset: 30 }).previousOffset).toBe(0);
    expect(users_paging({ total: 200, limit: 50, offset: 30 }).nextOffset).toBe(80);
  });

  it('sums the four kinds of uploads and cuts last_seen to the second', () => {
    const blob = (count: number, bytes: number) => ({ count, bytes });
    expect(uploads_total({ attachment_blobs: blob(1, 512), dm_blobs: blob(2, 512), workspace_blobs: blob(0, 0), vault_blobs: blob(1, 1024) })).toBe(
      'Σ 2.0 KB (4 files)',
    );
    expect(last_seen_text('2026-12-16T10:00:00.000Z')).toBe('2026-12-16 10:00:00');
    expect(last_seen_text(null)).toBe('—');
  });
});

describe('answer texts', () => {
  it.each([
    [{ test: true, to_username: 'anna' }, 'bob', 'Тест отправлен @anna'],
    [{ test: true }, 'bob', 'Тест отправлен @bob'],
    [{ test: false, sent: 12, errors: 0 }, '', 'Разослано: 12 пользователей'],
    [{ sent: 12, errors: 2 }, '', 'Разослано: 12 пользователей, ошибок: 2'],
    [{}, '', 'Разослано: 0 пользователей'],
  ])('news %o', (data, typed, text) => {
    expect(news_result_text(data, typed)).toBe(text);
  });

  it('names the AI message, the credits and the invite as the answer allows', () => {
    expect(ai_dm_result_text({ message_id: 'm1', to_username: 'anna' }, 'x')).toBe('Отправлено @anna: id m1');
    expect(ai_dm_result_text({ message_id: 'm1' }, 'typed')).toBe('Отправлено @typed: id m1');
    expect(ai_dm_result_text({ message_id: 7 }, 'typed')).toBe('Отправлено');
    expect(credits_result_text({ credits_added: 5, premium_credits_balance: 15, to_username: 'anna' }, 'x', 5)).toBe(
      '@anna: +5 премиум-кредитов, баланс 15',
    );
    expect(credits_result_text({}, 'anna', 7)).toBe('@anna: +7 премиум-кредитов');
    expect(invite_result_text({ signup_url: 'http://h/signup/t', signup_path: '/signup/t', token: 't' })).toBe('http://h/signup/t');
    expect(invite_result_text({ signup_path: '/signup/t', token: 't' })).toBe('/signup/t (token: t)');
    expect(invite_result_text({})).toBe(' (token: )');
  });

  it('shows error: message when the server sends a message', () => {
    expect(detailed_error_text({ error: 'USER_NOT_FOUND', message: 'нет' }, 'ai-dm-send', 404)).toBe('USER_NOT_FOUND: нет');
    expect(detailed_error_text({ message: 'нет' }, 'ai-dm-send', 404)).toBe('error: нет');
    expect(detailed_error_text({ error: 'FORBIDDEN' }, 'ai-dm-send', 403)).toBe('FORBIDDEN');
    expect(detailed_error_text({}, 'ai-premium-credits', 502)).toBe('ai-premium-credits 502');
  });
});
