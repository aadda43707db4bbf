// The local databases, the sealed identity and libsodium in a real Chromium profile.
import { readdir } from 'node:fs/promises';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startTestPage, type TestPage } from './testPage';

const browser = useBrowser();
let site: TestPage;

beforeAll(async () => {
  site = await startTestPage();
});
afterAll(async () => {
  await site?.stop();
});

async function open(page: Page): Promise<void> {
  await page.goto(`${site.origin}/index.html`);
  await page.waitForFunction(() => window.zevReady === true);
}

describe('messaging databases in Chromium', () => {
  it('upgrades a version-3 user database, and its rows survive a reload', async () => {
    const context = await browser.context();
    const page = await context.newPage();
    await open(page);

    // The layout an older client left behind: no outbox, no ai_messages.
    await page.evaluate(async () => {
      const old = await window.zev.open_old_user_db('quen-user-u1', 3);
      await old.put('meta', { value: 41 }, 'sync.last_seq');
      await old.put('meta', { value: 500 }, 'dm.migration_progress.v1');
      await old.put('messages', { id: 'old', peerId: 'p', from_id: 'p', to_id: 'u1', created_at: 1, plaintext: 'x' });
      old.close();
    });

    const upgraded = await page.evaluate(async () => {
      const { messaging } = window.zev;
      messaging.setActiveUserId('u1');
      const user = await messaging.open_user_db();
      await messaging.put_message({ id: 'new', peerId: 'p', from_id: 'u1', to_id: 'p', created_at: 2, plaintext: messaging.make_text_envelope('hi'), pending: true });
      await messaging.outbox_put({ id: 'new', kind: 'dm', peerId: 'p', created_at: 2, attempts: 0, dmPlaintext: { to: 'p', body: 'x' } });
      await messaging.advance_sync_cursor(42);
      return { version: user.version, stores: [...user.objectStoreNames].sort() };
    });
    expect(upgraded.version).toBe(7);
    expect(upgraded.stores).toEqual(['ai_messages', 'contacts', 'image_atr_cache', 'link_preview_cache', 'messages', 'meta', 'outbox', 'unread_counts']);

    await page.reload();
    await page.waitForFunction(() => window.zevReady === true);
    const after = await page.evaluate(async () => {
      const { messaging } = window.zev;
      messaging.setActiveUserId('u1');
      const rows = await messaging.page_latest_messages('p', 10);
      return {
        version: (await messaging.open_user_db()).version,
        ids: rows.map((r) => r.id),
        pending: rows[1]?.pending,
        outbox: (await messaging.outbox_list()).map((e) => e.id),
        cursor: await messaging.get_sync_cursor(),
        migration: await messaging.get_dm_migration_progress(),
      };
    });
    expect(after).toEqual({ version: 7, ids: ['old', 'new'], pending: true, outbox: ['new'], cursor: 42, migration: 0 });
    await context.close();
  });

  it('upgrades a version-6 user database with real rows: the unread counts start from what is cached and follow later writes', async () => {
    const context = await browser.context();
    const page = await context.newPage();
    await open(page);

    // What the previous version left: every store, messages of each kind, no kept counts.
    await page.evaluate(async () => {
      const { open_old_user_db, messaging } = window.zev;
      const bot = messaging.MAIN_AI_BOT_USER_ID;
      const topic = messaging.topic_conversation_key('w1', 't1');
      const old = await open_old_user_db('quen-user-u6', 6);
      const text = (t: string) => messaging.make_text_envelope(t);
      const row = (id: string, peerId: string, over: Record<string, unknown> = {}) => ({ id, peerId, from_id: peerId, to_id: 'u6', created_at: Number(id.slice(1)), plaintext: text(id), ...over });
      const tx = old.transaction(['messages', 'meta'], 'readwrite');
      // 300 unread from anna, of which every third was read on another device.
      for (let i = 1; i <= 300; i += 1) await tx.objectStore('messages').put(row(`a${i}`, 'anna', i % 3 === 0 ? { read: true } : {}));
      await tx.objectStore('messages').put(row('b1', 'bob', { seenLocal: true }));
      await tx.objectStore('messages').put(row('b2', 'bob', { deleted: true, plaintext: messaging.tombstone_envelope() }));
      await tx.objectStore('messages').put(row('b3', 'bob', { from_id: 'u6', to_id: 'bob' }));
      await tx.objectStore('messages').put(row('b4', 'bob'));
      await tx.objectStore('messages').put(row('c1', bot, { plaintext: messaging.make_text_envelope('p', null, { ai_surface: 'studio_vessa' }) }));
      await tx.objectStore('messages').put(row('c2', bot));
      await tx.objectStore('messages').put(row('t1', topic, { from_id: 'someone', to_id: 't1' }));
      await tx.objectStore('messages').put(row('x1', 'mallory', { from_id: 'eve', to_id: 'zed' }));
      await tx.objectStore('meta').put({ value: 17 }, 'sync.last_seq');
      await tx.done;
      old.close();
    });

    const counts = await page.evaluate(async () => {
      const { messaging } = window.zev;
      messaging.setActiveUserId('u6');
      const upgraded = Object.fromEntries(await messaging.count_unread_by_conversation());
      await messaging.put_message({ id: 'b5', peerId: 'bob', from_id: 'bob', to_id: 'u6', created_at: 5, plaintext: 'x' });
      await messaging.patch_message('a1', { read: true });
      const afterWrites = Object.fromEntries(await messaging.count_unread_by_conversation());
      const marked = (await messaging.mark_conversation_seen('anna')).length;
      return {
        version: (await messaging.open_user_db()).version,
        upgraded,
        afterWrites,
        marked,
        afterSeen: Object.fromEntries(await messaging.count_unread_by_conversation()),
        cursor: await messaging.get_sync_cursor(),
      };
    });
    const bot = '00000000-0000-4000-8000-000000000002';
    expect(counts).toEqual({
      version: 7,
      upgraded: { anna: 200, bob: 1, [bot]: 1 },
      afterWrites: { anna: 199, bob: 2, [bot]: 1 },
      marked: 199,
      afterSeen: { bob: 2, [bot]: 1 },
      cursor: 17,
    });
    await context.close();
  });

  it('keeps the identity secret sealed under a device key that cannot be exported, across reloads', async () => {
    const context = await browser.context();
    const page = await context.newPage();
    await open(page);
    const secret = Buffer.from(Uint8Array.from({ length: 32 }, (_, i) => i)).toString('base64');

    const sealed = await page.evaluate(async (secretB64) => {
      const { messaging, openDB } = window.zev;
      await messaging.save_identity_row({ userId: 'u1', username: 'anna', email: 'a@x', publicKeyEdB64: 'cGs=', secretKeyEdB64: secretB64 });
      const key = await messaging.get_device_key();
      const exported = await crypto.subtle.exportKey('raw', key).then(
        () => 'exported',
        (error: Error) => `refused: ${error.name}`,
      );
      const raw = await openDB('quen-global');
      const row = await raw.get('meta', 'identity');
      raw.close();
      return { extractable: key.extractable, algorithm: key.algorithm.name, exported, stored: JSON.stringify(row) };
    }, secret);
    expect(sealed.extractable).toBe(false);
    expect(sealed.algorithm).toBe('AES-GCM');
    expect(sealed.exported).toMatch(/^refused/);
    expect(sealed.stored).not.toContain(secret);

    await page.reload();
    await page.waitForFunction(() => window.zevReady === true);
    const loaded = await page.evaluate(async () => window.zev.messaging.load_identity_row());
    expect(loaded).toEqual({ userId: 'u1', username: 'anna', email: 'a@x', publicKeyEdB64: 'cGs=', secretKeyEdB64: secret });
    await context.close();
  });

  it('two tabs starting together agree on one device key', async () => {
    const context = await browser.context();
    const [first, second] = await Promise.all([context.newPage(), context.newPage()]);
    await Promise.all([open(first), open(second)]);
    const secret = Buffer.from(Uint8Array.from({ length: 64 }, (_, i) => 255 - i)).toString('base64');
    // Both tabs create their key at the same moment; only one may be kept.
    await Promise.all([first.evaluate(() => window.zev.messaging.get_device_key().then(() => true)), second.evaluate(() => window.zev.messaging.get_device_key().then(() => true))]);
    await first.evaluate(
      (secretB64) => window.zev.messaging.save_identity_row({ userId: 'u2', username: 'b', email: 'b@x', publicKeyEdB64: 'cGs=', secretKeyEdB64: secretB64 }),
      secret,
    );
    const seenBySecond = await second.evaluate(async () => (await window.zev.messaging.load_identity_row())?.secretKeyEdB64);
    expect(seenBySecond).toBe(secret);
    await context.close();
  });

  it('copies a legacy database once and deletes it', async () => {
    const context = await browser.context();
    const page = await context.newPage();
    await open(page);
    const result = await page.evaluate(async () => {
      const { messaging, openDB } = window.zev;
      const legacy = await openDB('quen-v1', 2, {
        upgrade(d) {
          d.createObjectStore('meta');
          d.createObjectStore('contacts', { keyPath: 'user_id' }).createIndex('by-username', 'username');
          d.createObjectStore('messages', { keyPath: 'id' }).createIndex('by-peer', 'peerId');
        },
      });
      await legacy.put('meta', { userId: 'u7', username: 'old', email: 'o@x', publicKeyEdB64: 'cGs=', secretKeyEdB64: '' }, 'identity');
      await legacy.put('messages', { id: 'm', peerId: 'c', from_id: 'c', to_id: 'u7', created_at: 1, plaintext: 'x' });
      legacy.close();
      const identity = await messaging.load_identity_row();
      const names = (await indexedDB.databases()).map((d) => d.name).sort();
      const user = await messaging.open_user_db_for('u7');
      return { identity: identity?.userId, names, copied: await user.count('messages') };
    });
    expect(result).toEqual({ identity: 'u7', names: ['quen-global', 'quen-user-u7'], copied: 1 });
    await context.close();
  });

  it('loads libsodium on demand from its own chunk', async () => {
    const assets = await readdir(`${site.outDir}/assets`);
    expect(assets.some((name) => /^sodium-.*\.js$/.test(name))).toBe(true);
    const context = await browser.context();
    const page = await context.newPage();
    const scripts: string[] = [];
    page.on('request', (request) => scripts.push(new URL(request.url()).pathname));
    await open(page);
    expect(scripts.some((path) => path.includes('/sodium-'))).toBe(false);
    const signature = await page.evaluate(async () => {
      const { messaging } = window.zev;
      await messaging.initSodium();
      // RFC 8032, test 1
      const seed = Uint8Array.from(atob('nWGxne/9WmC6hEr0kuwsxERJxWl7MmkZcDusAxyuf2A='), (c) => c.charCodeAt(0));
      const keys = messaging.derive_identity_keys('u', 'n', '11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=', messaging.bytes_to_base64(seed));
      return Array.from(messaging.sign_detached(new Uint8Array(0), keys.secretKeyEd), (b) => b.toString(16).padStart(2, '0')).join('');
    });
    expect(signature).toBe(
      'e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b',
    );
    expect(scripts.some((path) => path.includes('/sodium-'))).toBe(true);
    expect(scripts.some((path) => /\/libsodium-[\w-]+\.wasm$/.test(path))).toBe(true);
    await context.close();
  });
});
