import { describe, expect, it } from 'vitest';
import { make_emoji_envelope, make_payment_envelope, make_sticker_envelope } from '../../messaging';
import type { LocalMessageRow } from '../core';
import { task_message_text, task_prompt } from './taskPrompt';

const row = (envelope: object | string): LocalMessageRow =>
  ({ id: 'm1', peerId: 'wt', from_id: 'u1', to_id: 'me', created_at: 1, plaintext: typeof envelope === 'string' ? envelope : JSON.stringify(envelope) }) as LocalMessageRow;
const env = (content_type: string, body = '', extra: object = {}) => row({ content_type, body, reply_to: null, attachments: [], ...extra });

const PAYMENT = {
  payment_id: 'p1',
  qrc_id: 'q1',
  nspk_link: 'https://qr.nspk.ru/x',
  purpose: 'Оплата заказа',
  amount_minor: 100,
  currency: 'RUB',
  status: 'pending',
  expires_at: 1700000000000,
  paid_at: null,
} as const;

describe('the text a task request quotes', () => {
  it.each([
    ['a text without its memory markers', env('text', 'Сделать отчёт [MEMO_ADD:секрет] к пятнице'), 'Сделать отчёт  к пятнице'],
    ['an image with its caption', env('image', '  схема  '), 'схема'],
    ['an image without one', env('image'), 'Изображение без подписи'],
    ['a file without a caption', env('file', ' '), 'Файл без подписи'],
    ['a voice message', env('voice'), 'Голосовое сообщение'],
    ['a sticker', row(make_sticker_envelope('tavrick_Y2K', 'star')), 'Стикер'],
    ['an emoji', row(make_emoji_envelope('heart')), 'Эмодзи'],
    ['a payment with its purpose', row(make_payment_envelope(PAYMENT)), 'Платёж: Оплата заказа'],
    ['anything else by its preview', row('plain words, no envelope'), 'plain words, no envelope'],
    ['a blank text', env('text', '   '), '(без текста)'],
    ['markup, quoted as it stands', env('text', '<img src=x onerror=alert(1)> """'), '<img src=x onerror=alert(1)> """'],
  ])('%s', (_, message, text) => {
    expect(task_message_text(message)).toBe(text);
  });

  it('cuts a long text to 3,000 characters and marks the cut', () => {
    const text = task_message_text(env('text', 'я'.repeat(5_000)));
    expect(text).toBe(`${'я'.repeat(3_000)}…`);
  });

  it('names the assistant first, the author and the quoted text in their places', () => {
    const lines = task_prompt(env('text', 'Купить молоко'), 'boris').split('\n');
    expect(lines).toHaveLength(10);
    expect(lines[0]).toBe('@tavrick_ai');
    expect(lines[7]).toBe('Источник: сообщение от @boris');
    expect(lines[8]).toBe('"""Купить молоко"""');
    expect(lines[9]).toBe('Если после разумных эвристик всё ещё реально непонятно, задай один короткий уточняющий вопрос.');
  });
});
