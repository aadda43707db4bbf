import { describe, expect, it } from 'vitest';
import {
  envelope_blob_ids,
  envelope_reaction,
  envelope_reply_target,
  is_deleted_envelope,
  is_dm_voice_ref,
  is_file_ref,
  is_image_ref,
  is_inline_file_ref,
  is_inline_image_ref,
  is_server_image_ref,
  is_server_voice_ref,
  make_emoji_envelope,
  make_file_envelope,
  make_image_envelope,
  make_payment_envelope,
  make_reaction_envelope,
  make_sticker_envelope,
  make_text_envelope,
  make_voice_envelope,
  mentions_user,
  message_search_text,
  normalize_topic_plaintext,
  parse_envelope,
  read_file_caption,
  read_image_caption,
  rewrap_with_reply,
  serialize_envelope,
  tombstone_envelope,
  type FileRefServer,
  type ImageRefServer,
  type PaymentMeta,
  type VoiceRefDm,
} from './envelope';
import { envelope_list_preview, envelope_preview_text } from './messagePreview';

const BLOB = 'b'.repeat(40);
const img: ImageRefServer = { kind: 'image', storage: 'server', workspace_id: 'w1', blob_id: BLOB, mime: 'image/png', width: 10, height: 20 };
const img2: ImageRefServer = { ...img, blob_id: 'c'.repeat(40) };
const file: FileRefServer = { kind: 'file', storage: 'server', workspace_id: 'w1', blob_id: BLOB, mime: 'text/plain', filename: 'a.txt', byte_length: 3 };
const voice: VoiceRefDm = { kind: 'voice', storage: 'dm', peer_id: 'u2', blob_id: BLOB, mime: 'audio/webm', duration_ms: 1200, waveform: [0, 0.5, 1] };
const payment: PaymentMeta = {
  payment_id: 'p1',
  qrc_id: 'q1',
  nspk_link: 'https://qr.nspk.ru/x',
  purpose: 'Оплата заказа',
  amount_minor: 123456,
  currency: 'RUB',
  status: 'pending',
  expires_at: 1700000000000,
  paid_at: null,
};
const premium = {
  payment_id: '3f0c7a1e-5b7d-4c2a-9e11-0a1b2c3d4e5f',
  status: 'pending',
  nspk_link: 'https://qr.nspk.ru/y',
  credits: 500,
  amount_rub: 1500,
  tier_id: 'pro',
};
const order = { wc_order_id: '77', currency: 'RUB', purpose_default: 'Заказ 77', amount_minor: 5000 };

describe('builders write the exact canonical text', () => {
  it.each([
    ['text with reply', make_text_envelope('hi', 'm1'), '{"content_type":"text","body":"hi","reply_to":"m1","attachments":[]}'],
    ['text without reply', make_text_envelope('hi'), '{"content_type":"text","body":"hi","reply_to":null,"attachments":[]}'],
    [
      'text with meta',
      make_text_envelope('hi', null, { quality_mode: 'fast' }),
      '{"content_type":"text","body":"hi","reply_to":null,"attachments":[],"meta":{"quality_mode":"fast"}}',
    ],
    ['image, two-argument form', make_image_envelope('cap', img), `{"content_type":"image","body":"cap","attachments":[${JSON.stringify(img)}]}`],
    [
      'image with reply',
      make_image_envelope('cap', [img, img2], 'm1'),
      `{"content_type":"image","body":"cap","reply_to":"m1","attachments":[${JSON.stringify(img)},${JSON.stringify(img2)}]}`,
    ],
    ['image with null reply', make_image_envelope('', img, null), `{"content_type":"image","body":"","reply_to":null,"attachments":[${JSON.stringify(img)}]}`],
    ['file keeps one ref', make_file_envelope('c', [file, file], null), `{"content_type":"file","body":"c","reply_to":null,"attachments":[${JSON.stringify(file)}]}`],
    ['voice', make_voice_envelope(voice), `{"content_type":"voice","body":"","attachments":[${JSON.stringify(voice)}]}`],
    [
      'sticker',
      make_sticker_envelope('tavrick_Y2K', 'star', 'm2'),
      '{"content_type":"sticker","body":"","reply_to":"m2","attachments":[],"meta":{"pack_id":"tavrick_Y2K","sticker_id":"star"}}',
    ],
    ['emoji', make_emoji_envelope('heart'), '{"content_type":"emoji","body":"","attachments":[],"meta":{"emoji_key":"heart"}}'],
    [
      'reaction',
      make_reaction_envelope('m3', '👍', 'add'),
      '{"content_type":"reaction","body":"","reply_to":null,"attachments":[],"meta":{"target_msg_id":"m3","emoji":"👍","action":"add"}}',
    ],
    ['payment', make_payment_envelope(payment, 'r'), `{"content_type":"payment","body":"","reply_to":"r","attachments":[],"meta":${JSON.stringify(payment)}}`],
    ['tombstone', tombstone_envelope(), '{"content_type":"deleted","v":1,"body":"","reply_to":null,"attachments":[]}'],
  ])('%s', (_name, built, expected) => {
    expect(built).toBe(expected);
  });
});

describe('every content type round-trips to the exact text', () => {
  const serverTexts = [
    `{"content_type":"system_auto","body":"Звонок","reply_to":null,"attachments":[]}`,
    `{"content_type":"ai_premium_checkout","body":"","reply_to":null,"attachments":[],"ai_premium_checkout":${JSON.stringify(premium)}}`,
    `{"content_type":"woocommerce_order","body":"Заказ\\nстрока","reply_to":null,"attachments":[],"order":${JSON.stringify(order)},"sbp_offer":{"payment_id":"p","nspk_link":"https://x"},"outreach_email":null}`,
  ];
  const clientTexts = [
    make_text_envelope('hi', 'm1'),
    make_text_envelope('hi', null, { ai_surface: 'studio_vessa', studio_intent: 'chat', would_charge: null }),
    make_image_envelope('cap', [img, img2], 'm1'),
    make_file_envelope('c', file, null),
    make_voice_envelope(voice, null),
    make_sticker_envelope('tavrick_Y2K', 'comet', null),
    make_emoji_envelope('thumbs-up', 'x'),
    make_reaction_envelope('m3', '🔥', 'remove'),
    make_payment_envelope(payment, null),
    tombstone_envelope(),
  ];
  it.each([...clientTexts, ...serverTexts])('%s', (text) => {
    const env = parse_envelope(text);
    expect(env).not.toBeNull();
    expect(serialize_envelope(env!)).toBe(text);
  });

  it('the tombstone is one fixed text and reads as deleted whatever its flags', () => {
    expect(tombstone_envelope()).toBe(tombstone_envelope());
    expect(is_deleted_envelope(tombstone_envelope())).toBe(true);
    expect(is_deleted_envelope('{"content_type":"deleted"}')).toBe(true);
    expect(parse_envelope('{"content_type":"deleted","v":3,"body":"x","reply_to":"m"}')).toEqual({
      content_type: 'deleted',
      v: 3,
      body: '',
      reply_to: null,
      attachments: [],
    });
  });
});

describe('parse_envelope', () => {
  it.each([
    ['not JSON', 'hello'],
    ['an array', '[1]'],
    ['an unknown type', '{"content_type":"poll","body":""}'],
    ['a sticker without meta', '{"content_type":"sticker","body":""}'],
    ['an emoji outside the catalogue', '{"content_type":"emoji","meta":{"emoji_key":"unicorn"}}'],
    ['a reaction with a bad action', '{"content_type":"reaction","meta":{"target_msg_id":"a","emoji":"x","action":"toggle"}}'],
    ['a payment in dollars', serialize_envelope({ content_type: 'payment', body: '', reply_to: null, attachments: [], meta: { ...payment, currency: 'USD' } })],
    ['a payment of 0 kopecks', serialize_envelope({ content_type: 'payment', body: '', reply_to: null, attachments: [], meta: { ...payment, amount_minor: 0 } })],
    ['a checkout with an attachment', JSON.stringify({ content_type: 'ai_premium_checkout', body: '', attachments: [img], ai_premium_checkout: premium })],
    ['a checkout with a non-string body', JSON.stringify({ content_type: 'ai_premium_checkout', body: 1, attachments: [], ai_premium_checkout: premium })],
    ['a checkout without a version-4 id', JSON.stringify({ content_type: 'ai_premium_checkout', body: '', attachments: [], ai_premium_checkout: { ...premium, payment_id: '3f0c7a1e-5b7d-1c2a-9e11-0a1b2c3d4e5f' } })],
    ['a checkout of 0 credits', JSON.stringify({ content_type: 'ai_premium_checkout', body: '', attachments: [], ai_premium_checkout: { ...premium, credits: 0 } })],
    ['a checkout with an http link', JSON.stringify({ content_type: 'ai_premium_checkout', body: '', attachments: [], ai_premium_checkout: { ...premium, nspk_link: 'http://x' } })],
    ['an order with an empty sbp offer', JSON.stringify({ content_type: 'woocommerce_order', body: '', order, sbp_offer: {} })],
    ['an order without an id', JSON.stringify({ content_type: 'woocommerce_order', body: '', order: { ...order, wc_order_id: ' ' } })],
  ])('reads %s as null', (_name, text) => {
    expect(parse_envelope(text)).toBeNull();
  });

  it('reads a blank or non-string reply_to, and a missing one, as null', () => {
    expect(parse_envelope('{"content_type":"text","body":"a","reply_to":"  "}')!.reply_to).toBeNull();
    expect(parse_envelope('{"content_type":"text","body":"a","reply_to":5}')!.reply_to).toBeNull();
    expect(parse_envelope(make_image_envelope('c', img))!.reply_to).toBeNull();
    expect(parse_envelope('{"content_type":"text","body":"a","reply_to":" m1 "}')!.reply_to).toBe('m1');
  });

  it('keeps a text meta that nothing survives cleaning, and cleans one that has a known field', () => {
    expect(parse_envelope('{"content_type":"text","body":"a","meta":{"quality_mode":"ultra"}}')!.meta).toEqual({ quality_mode: 'ultra' });
    expect(parse_envelope('{"content_type":"text","body":"a","meta":{"quality_mode":"fast","x":1}}')!.meta).toEqual({ quality_mode: 'fast' });
  });

  it('cleans the studio context: cuts, caps and drops invalid image descriptors before counting', () => {
    const good = { kind: 'image', storage: 'dm', peer_id: ' p ', blob_id: 'b', mime: ' IMAGE/PNG ', width: 50000, height: 3 };
    const meta = {
      ai_surface: 'studio_vessa',
      studio_intent: 'preset',
      studio_id: 'x'.repeat(80),
      studio_context: {
        prompt: '  draw  ',
        reference_count: 99,
        reference_blob_ids: [' a ', '', 5, ...Array.from({ length: 20 }, (_, i) => `id${i}`)],
        attached_images: [{ ...good, width: 0 }, good, good, good, good, good],
      },
    };
    const env = parse_envelope(JSON.stringify({ content_type: 'text', body: '', meta }))!;
    const cleaned = env.meta as Record<string, any>;
    expect(cleaned.studio_id).toHaveLength(64);
    expect(cleaned.studio_intent).toBe('preset');
    expect(cleaned.studio_context.prompt).toBe('draw');
    expect(cleaned.studio_context.reference_count).toBe(20);
    expect(cleaned.studio_context.reference_blob_ids).toHaveLength(12);
    expect(cleaned.studio_context.reference_blob_ids[0]).toBe('a');
    expect(cleaned.studio_context.attached_images).toHaveLength(4);
    expect(cleaned.studio_context.attached_images[0]).toEqual({ kind: 'image', storage: 'dm', peer_id: 'p', blob_id: 'b', mime: 'image/png', width: 32000, height: 3 });
    // the intent only counts for the studio persona
    const plain = parse_envelope(JSON.stringify({ content_type: 'text', body: '', meta: { studio_intent: 'chat', has_prompt: true } }))!;
    expect(plain.meta).toEqual({ has_prompt: true });
  });

  it('reads an order with absent offers as null offers, and normalises its currency', () => {
    const env = parse_envelope(JSON.stringify({ content_type: 'woocommerce_order', body: 5, order: { ...order, currency: ' rub ' } }))!;
    expect(env.sbp_offer).toBeNull();
    expect(env.outreach_email).toBeNull();
    expect(env.body).toBe('');
    expect(env.order!.currency).toBe('RUB');
  });

  it('reads the reply target, reaction and blob ids', () => {
    expect(envelope_reply_target(make_text_envelope('a', 'm9'))).toBe('m9');
    expect(envelope_reply_target(make_reaction_envelope('t', 'x', 'add'))).toBeNull();
    expect(envelope_reply_target('garbage')).toBeNull();
    expect(envelope_reaction(make_reaction_envelope(' t ', 'x', 'add'))).toEqual({ target_msg_id: 't', emoji: 'x', action: 'add' });
    const service = { kind: 'file', storage: 'service', blob_id: 'd'.repeat(40), mime: 'a', filename: 'f', byte_length: 1 };
    const short = { ...img, blob_id: 'short' };
    const text = JSON.stringify({ content_type: 'image', body: '', attachments: [img, short, service] });
    expect(envelope_blob_ids(text)).toEqual([BLOB]);
    expect(envelope_blob_ids(make_text_envelope(BLOB))).toEqual([]);
  });
});

describe('attachment validators', () => {
  it.each([
    ['a topic image', img, true],
    ['an image without height', { ...img, height: undefined }, false],
    ['an image with an empty blob id', { ...img, blob_id: '' }, false],
    ['an image whose blob id is ".."', { ...img, blob_id: '..' }, false],
    ['an image whose owner id is "."', { ...img, workspace_id: '.' }, false],
    ['an image with a numeric owner', { ...img, workspace_id: 4 }, false],
  ])('server image: %s', (_name, ref, valid) => {
    expect(is_server_image_ref(ref)).toBe(valid);
  });

  it('requires the waveform for direct voice but not for topic voice', () => {
    const { waveform: _w, ...noWave } = voice;
    expect(is_dm_voice_ref(voice)).toBe(true);
    expect(is_dm_voice_ref(noWave)).toBe(false);
    expect(is_server_voice_ref({ ...noWave, storage: 'server', workspace_id: 'w' })).toBe(true);
  });

  it('reads the inline-key form of older clients, and only when it is no storage form', () => {
    const inline = { kind: 'image', blob_id: 'x', key_b64: 'k', nonce_b64: 'n', cipher_byte_length: 40, mime: 'image/png', width: 1, height: 1 };
    expect(is_inline_image_ref(inline)).toBe(true);
    expect(is_image_ref(inline)).toBe(true);
    expect(is_inline_image_ref({ ...img, key_b64: 'k', nonce_b64: 'n', cipher_byte_length: 1 })).toBe(false);
    expect(is_inline_file_ref({ kind: 'file', blob_id: 'x', key_b64: 'k', nonce_b64: 'n', cipher_byte_length: 1 })).toBe(false);
    expect(is_inline_file_ref({ kind: 'file', blob_id: 'x', key_b64: 'k', nonce_b64: 'n', cipher_byte_length: 1, filename: 'f' })).toBe(true);
    expect(is_file_ref(img)).toBe(false);
  });

  it('reads image and file captions, also wrapped in a text envelope', () => {
    expect(read_image_caption(make_image_envelope('c', [img, img2]))).toEqual({ caption: 'c', attachment: img, attachments: [img, img2] });
    expect(read_image_caption(make_text_envelope(make_image_envelope('c', img)))!.caption).toBe('c');
    expect(read_image_caption(make_image_envelope('c', [img, { ...img2, storage: 'dm', peer_id: 'p' } as never]))).toBeNull();
    expect(read_file_caption(make_text_envelope(make_file_envelope('f', file)))).toEqual({ caption: 'f', attachment: file });
    expect(read_file_caption(make_file_envelope('f', { ...file, filename: 3 } as never))).toBeNull();
  });
});

describe('topic bodies', () => {
  it.each([
    ['plain text with a reply', 'hello', 'm1', make_text_envelope('hello', 'm1')],
    ['an image envelope without reply_to', make_image_envelope('c', img), 'm2', make_image_envelope('c', img, 'm2')],
    ['a tombstone', ` ${tombstone_envelope()}`, 'm1', tombstone_envelope()],
    ['a payment', make_payment_envelope(payment), 'r', make_payment_envelope(payment, 'r')],
    ['a wrapped file', make_text_envelope(make_file_envelope('f', file, null)), null, make_file_envelope('f', file, null)],
    ['a sticker', make_sticker_envelope('tavrick_Y2K', 'dot'), 'r', make_sticker_envelope('tavrick_Y2K', 'dot', 'r')],
    ['a direct-chat voice note (not a topic ref)', make_voice_envelope(voice), null, make_text_envelope(make_voice_envelope(voice), null)],
    ['a text envelope is wrapped once more', make_text_envelope('x'), null, make_text_envelope(make_text_envelope('x'), null)],
  ])('rewrap_with_reply: %s', (_name, body, reply, expected) => {
    expect(rewrap_with_reply(body, reply)).toBe(expected);
  });

  it.each([
    ['keeps only valid topic images', make_image_envelope('c', [img, { ...img2, blob_id: '' }], 'r'), make_image_envelope('c', [img], 'r')],
    ['leaves an image with no valid ref', make_image_envelope('c', [{ ...img, blob_id: '' }], null), make_image_envelope('c', [{ ...img, blob_id: '' }], null)],
    ['unwraps a text envelope holding an image', make_text_envelope(make_image_envelope('c', img), 'r'), make_image_envelope('c', [img], 'r')],
    ['unwraps a text envelope holding a payment', make_text_envelope(make_payment_envelope(payment, null), 'r'), make_payment_envelope(payment, 'r')],
    ['leaves plain text', 'just words', 'just words'],
    ['leaves a text envelope', make_text_envelope('a', 'r'), make_text_envelope('a', 'r')],
    ['rebuilds an order with its known keys', JSON.stringify({ content_type: 'woocommerce_order', body: 'b', extra: 1, order }), `{"content_type":"woocommerce_order","body":"b","reply_to":null,"attachments":[],"order":${JSON.stringify(order)},"sbp_offer":null,"outreach_email":null}`],
  ])('normalize_topic_plaintext %s', (_name, text, expected) => {
    expect(normalize_topic_plaintext(text)).toBe(expected);
  });
});

describe('preview and search texts', () => {
  const service = { kind: 'file', storage: 'service', blob_id: 'x', mime: 'a', filename: 'отчёт.pdf', byte_length: 1 };
  it.each([
    ['text', make_text_envelope('hi'), 'hi', 'hi'],
    ['wrapped text', make_text_envelope(make_text_envelope('inner')), 'inner', 'inner'],
    ['image, blank caption, two photos', make_image_envelope(' ', [img, img2]), ' ', 'Фото (2)'],
    ['image, one photo', make_image_envelope('', img), '', 'Фото'],
    ['file without caption', JSON.stringify({ content_type: 'file', body: '', attachments: [service] }), '', 'отчёт.pdf'],
    ['file without usable ref', JSON.stringify({ content_type: 'file', body: '', attachments: [{}] }), '', 'Файл'],
    ['voice', make_voice_envelope(voice), '', '🎤 Голосовое'],
    ['payment', make_payment_envelope(payment), 'Оплата заказа', 'Оплата 1\u00a0234,56 RUB'],
    ['premium checkout', JSON.stringify({ content_type: 'ai_premium_checkout', body: '', attachments: [], ai_premium_checkout: premium }), 'Пополнение ¤ — 1\u00a0500 ₽', 'Пополнение ¤ — 500 кр. · 1\u00a0500 ₽'],
    ['order', JSON.stringify({ content_type: 'woocommerce_order', body: ' Заказ 7\nдетали ', order }), 'Заказ 7\nдетали', 'Заказ 7'],
    ['empty order', JSON.stringify({ content_type: 'woocommerce_order', body: '', order }), 'Заказ WooCommerce', 'Заказ WooCommerce'],
    ['sticker via alias', make_sticker_envelope('tavrick_Y2K', 'falling_star'), 'Комета', '🎨 Комета'],
    ['unknown sticker', make_sticker_envelope('tavrick_Y2K', 'wave'), 'Стикер', '🎨 Стикер'],
    ['emoji with a label', make_emoji_envelope('thumbs-up'), 'Нравится', '◌ Нравится'],
    ['emoji labelled from its key', make_emoji_envelope('alarm-clock'), 'Alarm Clock', '◌ Alarm Clock'],
    ['reaction', make_reaction_envelope('t', 'x', 'add'), 'Реакция', 'Реакция'],
    ['deleted', tombstone_envelope(), 'Сообщение удалено', 'Сообщение удалено'],
    ['unreadable JSON with a body', '{"content_type":"poll","body":"вопрос"}', 'вопрос', 'вопрос'],
    ['plain text', '  raw ', '  raw ', 'raw'],
    ['empty text', make_text_envelope('  '), '  ', '…'],
  ])('%s', (_name, text, preview, listLine) => {
    expect(envelope_preview_text(text)).toBe(preview);
    expect(envelope_list_preview(text)).toBe(listLine);
  });

  it.each([
    ['deleted', tombstone_envelope(), ''],
    ['payment', make_payment_envelope(payment), 'Оплата заказа pending 1234.56 RUB'],
    ['image', make_image_envelope('cap', img), 'cap'],
    ['file', make_file_envelope('cap', file), 'cap a.txt'],
    ['voice', make_voice_envelope(voice), ''],
    ['sticker', make_sticker_envelope('tavrick_Y2K', 'dot'), 'Стикер dot'],
    ['emoji', make_emoji_envelope('skull'), 'Эмодзи skull'],
    ['text envelope', make_text_envelope('a'), make_text_envelope('a')],
    ['raw text', 'hello @bob', 'hello @bob'],
  ])('search text of %s', (_name, text, expected) => {
    expect(message_search_text(text)).toBe(expected);
  });

  it.each([
    ['hey @Bob!', 'bob', true],
    ['@bob', ' BOB ', true],
    ['hey @bob_smith', 'bob', false],
    ['mail x@bob', 'bob', false],
    ['hey @bobby', 'bob', false],
    ['@bob', '', false],
    [make_file_envelope('for @anna', file), 'anna', true],
  ])('mentions_user(%j, %j) is %s', (body, name, expected) => {
    expect(mentions_user(body, name)).toBe(expected);
  });
});
