// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CacheEnv } from './cacheEnv';
import type { LinkPreviewAnswer } from './linkPreviewApi';

type Modules = {
  cache: typeof import('./attachmentCache');
  settings: typeof import('./cacheSettings');
  previews: typeof import('./linkPreviewCache');
};
let m: Modules;
let env: CacheEnv & { clock: number; hasKey: boolean };
const MB = 1_048_576;

// A stand-in seal that fails to open with another key, like the real one.
const seal = (plain: Uint8Array, key: Uint8Array) => {
  const sealed = new Uint8Array(plain.length + 1);
  sealed[0] = key[0];
  sealed.set(plain, 1);
  return sealed;
};
const open = (sealed: Uint8Array, key: Uint8Array) => {
  if (sealed[0] !== key[0]) throw new Error('wrong key');
  return sealed.slice(1);
};

beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  localStorage.clear();
  vi.resetModules();
  const db = await import('../../messaging/db');
  m = { cache: await import('./attachmentCache'), settings: await import('./cacheSettings'), previews: await import('./linkPreviewCache') };
  env = {
    clock: 1000,
    hasKey: true,
    db: () => db.open_user_db_for('u1'),
    key() {
      return this.hasKey ? new Uint8Array([7]) : null;
    },
    seal,
    open,
    now() {
      return this.clock;
    },
  };
});

const bytes = (mb: number, fill = 1) => new Uint8Array(mb * MB).fill(fill);

describe('attachment cache', () => {
  it('evicts the least recently read row to make room', { timeout: 120_000 }, async () => {
    m.settings.write_attachment_cache_settings({ maxTotalMb: 50 });
    await m.cache.write_cached_image('a', 'image/png', bytes(20), env);
    env.clock = 2000;
    await m.cache.write_cached_image('b', 'image/png', bytes(20), env);
    env.clock = 3000;
    await m.cache.read_cached_image('a', env);
    env.clock = 4000;
    await m.cache.write_cached_image('c', 'image/png', bytes(20), env);
    expect(await m.cache.read_cached_image('b', env)).toBeNull();
    expect((await m.cache.read_cached_image('a', env))?.bytes.length).toBe(20 * MB);
    expect((await m.cache.read_cached_image('c', env))?.mime).toBe('image/png');
  });

  it('never stores a row above 25 MiB', async () => {
    await m.cache.write_cached_image('big', 'video/mp4', bytes(26), env);
    expect(await m.cache.read_cached_image('big', env)).toBeNull();
  });

  it('stores and reads nothing without a key, and drops a row that no longer opens', async () => {
    env.hasKey = false;
    await m.cache.write_cached_image('a', 'image/png', new Uint8Array([1, 2]), env);
    env.hasKey = true;
    expect(await m.cache.read_cached_image('a', env)).toBeNull();
    await m.cache.write_cached_image('a', 'image/png', new Uint8Array([1, 2]), env);
    const other = { ...env, key: () => new Uint8Array([9]) };
    expect(await m.cache.read_cached_image('a', other)).toBeNull();
    expect(await m.cache.read_cached_image('a', env)).toBeNull();
  });

  it('prunes to a lowered limit', { timeout: 30_000 }, async () => {
    m.settings.write_attachment_cache_settings({ maxTotalMb: 100 });
    for (const [key, at] of [['a', 1], ['b', 2], ['c', 3]] as const) {
      env.clock = at;
      await m.cache.write_cached_image(key, 'x', bytes(20), env);
    }
    m.settings.write_attachment_cache_settings({ maxTotalMb: 50 });
    await m.cache.prune_attachment_cache(env);
    expect(await m.cache.read_cached_image('a', env)).toBeNull();
    expect(await m.cache.read_cached_image('c', env)).not.toBeNull();
  });
});

describe('attachment cache settings', () => {
  it.each([
    [5000, 1000],
    [10, 50],
    [123.6, 124],
    ['abc', 200],
    [Number.NaN, 200],
  ])('maxTotalMb %j reads back %i', (value, expected) => {
    localStorage.setItem(m.settings.ATTACHMENT_CACHE_SETTINGS_KEY, JSON.stringify({ maxTotalMb: value }));
    expect(m.settings.read_attachment_cache_settings().maxTotalMb).toBe(expected);
  });

  it('stores a clamped value and announces it', () => {
    const heard = vi.fn();
    window.addEventListener(m.settings.ATTACHMENT_CACHE_SETTINGS_EVENT, heard);
    expect(m.settings.write_attachment_cache_settings({ maxTotalMb: 5000 })).toEqual({ maxTotalMb: 1000 });
    expect(JSON.parse(localStorage.getItem(m.settings.ATTACHMENT_CACHE_SETTINGS_KEY)!)).toEqual({ maxTotalMb: 1000 });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(m.settings.ATTACHMENT_ROW_LIMIT_MB).toBe(25);
  });

  it('reads garbage as the default', () => {
    localStorage.setItem(m.settings.ATTACHMENT_CACHE_SETTINGS_KEY, '{not json');
    expect(m.settings.read_attachment_cache_settings().maxTotalMb).toBe(200);
  });
});

describe('link preview cache', () => {
  const answer: LinkPreviewAnswer = { ok: true, title: 'T', siteName: null, description: 'D', imageProxyUrl: '/p', fallback: false };

  it('keeps the answer and picture under the address without its fragment', async () => {
    await m.previews.write_link_preview('https://ex.com/a#top', answer, new Uint8Array([5, 6]), 'image/webp', env);
    const cached = await m.previews.read_link_preview('https://ex.com/a#other', env);
    expect(cached).toEqual({ meta: answer, image: { bytes: new Uint8Array([5, 6]), mime: 'image/webp' } });
  });

  it('fetches a preview again after 7 days', async () => {
    await m.previews.write_link_preview('https://ex.com/a', answer, null, null, env);
    env.clock += 8 * 24 * 3600 * 1000;
    expect(await m.previews.read_link_preview('https://ex.com/a', env)).toBeNull();
    env.clock -= 8 * 24 * 3600 * 1000;
    expect(await m.previews.read_link_preview('https://ex.com/a', env)).toBeNull();
  });

  it('refuses a packed blob whose length runs past its end', () => {
    const packed = m.previews.pack_link_preview(answer, null, null);
    new DataView(packed.buffer).setUint32(0, 10_000, true);
    expect(() => m.previews.unpack_link_preview(packed)).toThrow();
  });
});
