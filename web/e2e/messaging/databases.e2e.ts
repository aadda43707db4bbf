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
      const old = await window.zev.openDB('quen-user-u1', 3, {
        upgrade(d) {
          d.createObjectStore('meta');
          d.createObjectStore('contacts', { keyPath: 'user_id' }).createIndex('by-username', 'username');
          const m = d.createObjectStore('messages', { keyPath: 'id' });
          m.createIndex('by-peer', 'peerId');
          m.createIndex('by-peer-sort', ['peerId', 'created_at', 'id']);
          d.createObjectStore('link_preview_cache', { keyPath: 'id' });
          d.createObjectStore('image_atr_cache', { keyPath: 'blobId' }).createIndex('by-lru', 'lastAccessAt');
        },
      });
      await old.put('meta', { value: 41 }, 'sync.last_seq');
      await old.put('meta', { value: 500 }, 'dm.migration_progress.v1');
      await old.put('messages', { id: 'old', peerId: 'p', from_id: 'p', to_id: 'u1', created_at: 1, plaintext: 'x' });
      old.close();
    });

    const upgraded = await page.evaluate(async () => {
      const { db, store, envelope } = window.zev;
      db.setActiveUserId('u1');
      const user = await db.open_user_db();
      await store.put_message({ id: 'new', peerId: 'p', from_id: 'u1', to_id: 'p', created_at: 2, plaintext: envelope.make_text_envelope('hi'), pending: true });
      await store.outbox_put({ id: 'new', kind: 'dm', peerId: 'p', created_at: 2, attempts: 0, dmPlaintext: { to: 'p', body: 'x' } });
      await store.advance_sync_cursor(42);
      return { version: user.version, stores: [...user.objectStoreNames].sort() };
    });
    expect(upgraded.version).toBe(6);
    expect(upgraded.stores).toEqual(['ai_messages', 'contacts', 'image_atr_cache', 'link_preview_cache', 'messages', 'meta', 'outbox']);

    await page.reload();
    await page.waitForFunction(() => window.zevReady === true);
    const after = await page.evaluate(async () => {
      const { db, store } = window.zev;
      db.setActiveUserId('u1');
      const rows = await store.page_latest_messages('p', 10);
      return {
        version: (await db.open_user_db()).version,
        ids: rows.map((r) => r.id),
        pending: rows[1]?.pending,
        outbox: (await store.outbox_list()).map((e) => e.id),
        cursor: await store.get_sync_cursor(),
        migration: await store.get_dm_migration_progress(),
      };
    });
    expect(after).toEqual({ version: 6, ids: ['old', 'new'], pending: true, outbox: ['new'], cursor: 42, migration: 0 });
    await context.close();
  });

  it('keeps the identity secret sealed under a device key that cannot be exported, across reloads', async () => {
    const context = await browser.context();
    const page = await context.newPage();
    await open(page);
    const secret = Buffer.from(Uint8Array.from({ length: 32 }, (_, i) => i)).toString('base64');

    const sealed = await page.evaluate(async (secretB64) => {
      const { db, openDB } = window.zev;
      await db.save_identity_row({ userId: 'u1', username: 'anna', email: 'a@x', publicKeyEdB64: 'cGs=', secretKeyEdB64: secretB64 });
      const key = await db.get_device_key();
      let exported = 'refused';
      try {
        await crypto.subtle.exportKey('raw', key);
        exported = 'exported';
      } catch (error) {
        exported = `refused: ${(error as Error).name}`;
      }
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
    const loaded = await page.evaluate(async () => window.zev.db.load_identity_row());
    expect(loaded).toEqual({ userId: 'u1', username: 'anna', email: 'a@x', publicKeyEdB64: 'cGs=', secretKeyEdB64: secret });
    await context.close();
  });

  it('two tabs starting together agree on one device key', async () => {
    const context = await browser.context();
    const [first, second] = await Promise.all([context.newPage(), context.newPage()]);
    await Promise.all([open(first), open(second)]);
    const secret = Buffer.from(Uint8Array.from({ length: 64 }, (_, i) => 255 - i)).toString('base64');
    // Both tabs create their key at the same moment; only one may be kept.
    await Promise.all([first.evaluate(() => window.zev.db.get_device_key().then(() => true)), second.evaluate(() => window.zev.db.get_device_key().then(() => true))]);
    await first.evaluate(
      (secretB64) => window.zev.db.save_identity_row({ userId: 'u2', username: 'b', email: 'b@x', publicKeyEdB64: 'cGs=', secretKeyEdB64: secretB64 }),
      secret,
    );
    const seenBySecond = await second.evaluate(async () => (await window.zev.db.load_identity_row())?.secretKeyEdB64);
    expect(seenBySecond).toBe(secret);
    await context.close();
  });

  it('copies a legacy database once and deletes it', async () => {
    const context = await browser.context();
    const page = await context.newPage();
    await open(page);
    const result = await page.evaluate(async () => {
      const { db, openDB } = window.zev;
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
      const identity = await db.load_identity_row();
      const names = (await indexedDB.databases()).map((d) => d.name).sort();
      const user = await db.open_user_db_for('u7');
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
      const { sodium } = window.zev;
      await sodium.initSodium();
      // RFC 8032, test 1
      const seed = Uint8Array.from(atob('nWGxne/9WmC6hEr0kuwsxERJxWl7MmkZcDusAxyuf2A='), (c) => c.charCodeAt(0));
      const keys = sodium.derive_identity_keys('u', 'n', '11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=', sodium.bytes_to_base64(seed));
      return Array.from(sodium.sign_detached(new Uint8Array(0), keys.secretKeyEd), (b) => b.toString(16).padStart(2, '0')).join('');
    });
    expect(signature).toBe(
      'e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b',
    );
    expect(scripts.some((path) => path.includes('/sodium-'))).toBe(true);
    await context.close();
  });
});
