// The main shell's top bar as a signed-in user sees it in a browser against the local service:
// user, version and the connection state once the socket has logged in, on both layouts and in
// both themes. No title bar outside the desktop host.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { openSignedIn, startAppService } from '../support/webApp';

const SHOTS = process.env.ZEV_E2E_SHOTS;

const chromium = useBrowser();
let service: LocalService;

beforeAll(async () => {
  service = await startAppService({ testMode: true });
});
afterAll(async () => {
  await service?.stop();
});
beforeEach(async () => {
  await service.control('/__test/reset');
  await service.control('/__test/seed', { users: [{ username: 'anna', email: 'anna@example.com', password: 'anna-pass-1', verified: true }] });
});

async function signed_in_page(viewport: { width: number; height: number }, theme: string | null = null): Promise<Page> {
  const page = await openSignedIn(chromium, service.origin, { email: 'anna@example.com', password: 'anna-pass-1' }, { viewport, theme });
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
