// The main shell's top bar as a signed-in user sees it in a browser against the local service:
// user, version and the connection state once the socket has logged in, on both layouts and in
// both themes. No title bar outside the desktop host.
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const webDist = process.env.ZEV_WEB_DIST || join(repoRoot, 'web', 'dist');
const SHOTS = process.env.ZEV_E2E_SHOTS;

const chromium = useBrowser();
let service: LocalService;

beforeAll(async () => {
  if (!existsSync(join(webDist, 'index.html'))) throw new Error(`no web build at ${webDist}`);
  service = await startLocalService({ testMode: true, args: ['--web', webDist] });
});
afterAll(async () => {
  await service?.stop();
});
beforeEach(async () => {
  await service.control('/__test/reset');
  await service.control('/__test/seed', { users: [{ username: 'anna', email: 'anna@example.com', password: 'anna-pass-1', verified: true }] });
});

async function signed_in_page(viewport: { width: number; height: number }, theme: string | null = null): Promise<Page> {
  const context = await chromium.context({ viewport });
  if (theme) await context.addInitScript((value) => localStorage.setItem('zev.theme', value), theme);
  const page = await context.newPage();
  await page.goto(`${service.origin}/`);
  await page.getByRole('tab', { name: 'Вход' }).click();
  await page.locator('input[name="email"]').fill('anna@example.com');
  await page.locator('input[name="password"]').fill('anna-pass-1');
  await page.getByRole('button', { name: 'Войти', exact: true }).click();
  await page.getByTestId('boot-overlay').waitFor({ state: 'detached', timeout: 20_000 });
  return page;
}

describe('top bar', () => {
  it.each([
    ['wide', 'basalt'],
    ['narrow', 'basalt'],
    ['wide', 'vessa'],
    ['narrow', 'vessa'],
  ])('names the user and the logged-in connection (%s, theme %s)', async (layout, theme) => {
    const viewport = layout === 'wide' ? { width: 1200, height: 800 } : { width: 400, height: 800 };
    const page = await signed_in_page(viewport, theme === 'basalt' ? null : theme);
    const bar = page.locator('header.topbar');
    await bar.locator('.topbar__conn', { hasText: 'онлайн // авторизован' }).waitFor({ timeout: 20_000 });
    expect(await bar.locator('.topbar__user').textContent()).toBe('@anna');
    expect(await bar.locator('.topbar__version').textContent()).toBe('v4.2.18-alpha');
    expect(await bar.getAttribute('class')).toBe('topbar');
    expect(await page.locator('.desktop-titlebar').count()).toBe(0);
    expect(await bar.locator(layout === 'narrow' ? '.topbar__brand-block' : '.topbar__brand-logo--desktop').count()).toBe(1);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/topbar-${layout}-${theme}.png` });
    await page.context().close();
  });
});
