// Every routed path reaches its screen through the index fall-back; history pops switch screens
// without a reload; a browser on a foreign host is sent to the service's update page.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { buildSettings } from '../../src/buildSettings';
import { useBrowser } from '../support/browser';
import { serveApp, type AppServer } from './appServer';

// A host name that is not on the allowed list, resolved to this machine.
const FOREIGN_HOST = 'foreign.test';
const chromium = useBrowser({ args: [`--host-resolver-rules=MAP ${FOREIGN_HOST} 127.0.0.1`] });
let app: AppServer;

beforeAll(async () => {
  app = await serveApp();
});
afterAll(async () => {
  await app?.stop();
});

async function open(path: string, origin = app.origin): Promise<Page> {
  const context = await chromium.context();
  const page = await context.newPage();
  await page.goto(`${origin}${path}`);
  return page;
}

const SCREEN_PROBES: Record<string, string> = {
  app: '[data-screen="app"]',
  loading: '[data-testid="boot-overlay"]',
  update: 'text=Скачать для Windows',
  generator: '[data-screen="generator"]',
  admin: '[data-screen="admin"]',
  'reset-password': '[data-screen="reset-password"]',
};

describe('paths', () => {
  it.each([
    ['/', 'app'],
    ['/index.html?x=1#top', 'app'],
    ['/loading', 'loading'],
    ['/loading/update', 'update'],
    ['/loading/update/android', 'update'],
    ['/generator', 'generator'],
    ['/admin/users', 'admin'],
    ['/reset-password', 'reset-password'],
    ['/loadingx', 'app'],
    ['/some/deep/link', 'app'],
  ])('%s reaches the %s screen', async (path, screen) => {
    const page = await open(path);
    await page.waitForSelector(SCREEN_PROBES[screen], { timeout: 10_000 });
    await page.context().close();
  });

  it('the loading page is the finished start-up screen from the first frame', async () => {
    const page = await open('/loading');
    const overlay = page.locator('[data-testid="boot-overlay"]');
    await overlay.waitFor();
    const text = (await overlay.textContent()) ?? '';
    for (const expected of ['инициализация узла', 'готово', 'верификация ревизии клиента', 'актуальная сборка (предпросмотр)', 'переход в интерфейс']) {
      expect(text).toContain(expected);
    }
    expect(await page.locator('.boot-line--done').count()).toBe(6);
    expect(await page.locator('text=попробовать войти').count()).toBe(0);
    await page.context().close();
  });

  it('the update page offers both downloads on the public origin', async () => {
    const page = await open('/loading/update');
    await page.locator('.welcome-card').waitFor();
    expect(await page.locator('.welcome-card .tag').first().innerText()).toBe('// обновление клиента');
    const downloads = `${buildSettings.public_web_origin.replace(/\/+$/, '')}/static/**`;
    await page.context().route(downloads, (route) => route.fulfill({ status: 200, contentType: 'text/plain', body: 'package' }));
    for (const [label, file] of [
      ['Скачать для Android', '/static/android/zev-latest.apk'],
      ['Скачать для Windows', '/static/desktop/ZEV_latest_x64-setup.exe'],
    ]) {
      const popup = page.context().waitForEvent('page');
      await page.getByRole('button', { name: label }).click();
      const opened = await popup;
      await opened.waitForLoadState();
      expect(opened.url()).toBe(`${buildSettings.public_web_origin.replace(/\/+$/, '')}${file}`);
      await opened.close();
    }
    await page.context().close();
  });

  it('switches screens on history pops, not on pushes', async () => {
    const page = await open('/');
    await page.waitForSelector(SCREEN_PROBES.app);
    await page.evaluate(() => {
      (window as unknown as { __samePage: boolean }).__samePage = true;
      history.pushState({ step: 'admin' }, '', '/admin');
      history.pushState({ step: 'other' }, '', '/elsewhere');
    });
    expect(await page.locator(SCREEN_PROBES.app).count()).toBe(1); // pushes alone change nothing

    await page.evaluate(() => history.back());
    await page.waitForSelector(SCREEN_PROBES.admin);

    // An entry with the same URL, pushed and popped, leaves the screen as it is.
    await page.evaluate(() => history.pushState({ step: 'same' }, '', location.href));
    await page.evaluate(() => history.back());
    await page.waitForFunction(() => (history.state as { step?: string } | null)?.step === 'admin');
    expect(await page.locator(SCREEN_PROBES.admin).count()).toBe(1);

    await page.evaluate(() => history.back());
    await page.waitForSelector(SCREEN_PROBES.app);
    expect(await page.evaluate(() => (window as unknown as { __samePage?: boolean }).__samePage)).toBe(true);
    await page.context().close();
  });
});

describe('foreign hosts', () => {
  const foreign = () => `http://${FOREIGN_HOST}:${app.port}`;
  const updatePage = `${buildSettings.public_web_origin.replace(/\/+$/, '')}/loading/update`;

  it('a browser on a foreign host is sent to the update page of the service', async () => {
    const context = await chromium.context();
    // The service's public origin is not this test's server; answer it with a stub.
    await context.route(`${updatePage}*`, (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<p>update page</p>' }));
    const page = await context.newPage();
    await page.goto(`${foreign()}/`);
    await page.waitForURL(updatePage);
    await context.close();
  });

  it.each([['/admin/users', SCREEN_PROBES.admin], ['/loading/update', SCREEN_PROBES.update]])(
    'stays on a foreign host at %s',
    async (path, probe) => {
      const page = await open(path, foreign());
      await page.waitForSelector(probe);
      expect(page.url()).toBe(`${foreign()}${path}`);
      await page.context().close();
    },
  );
});
