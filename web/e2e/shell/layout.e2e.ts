// The one layout breakpoint: 923 px wide is narrow, 924 px is not, both for the live flag the
// components read and for the style sheets.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { serveApp, type AppServer } from './appServer';

const chromium = useBrowser();
let app: AppServer;

beforeAll(async () => {
  app = await serveApp();
});
afterAll(async () => {
  await app?.stop();
});

const SHOTS = process.env.ZEV_E2E_SHOTS;

describe('narrow layout', () => {
  it('flips between 923 and 924 px, live, without a reload', async () => {
    const context = await chromium.context({ viewport: { width: 924, height: 700 } });
    const page = await context.newPage();
    await page.goto(`${app.origin}/`);
    const layout = () => page.getAttribute('[data-screen="app"]', 'data-layout');
    await page.waitForSelector('[data-screen="app"]');
    expect(await layout()).toBe('wide');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/app-wide.png` });

    await page.setViewportSize({ width: 923, height: 700 });
    await page.waitForFunction(() => document.querySelector('[data-screen="app"]')?.getAttribute('data-layout') === 'narrow');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/app-narrow.png` });

    await page.setViewportSize({ width: 924, height: 700 });
    await page.waitForFunction(() => document.querySelector('[data-screen="app"]')?.getAttribute('data-layout') === 'wide');
    await context.close();
  });

  it.each([
    [923, '13px', '22px'],
    [924, '14px', '28px'],
  ])('the style sheet treats %i px like the flag', async (width, rowFont, panelPaddingTop) => {
    const context = await chromium.context({ viewport: { width, height: 700 } });
    const page = await context.newPage();
    await page.goto(`${app.origin}/loading`);
    await page.waitForSelector('.boot-line');
    const measured = await page.evaluate(() => ({
      row: getComputedStyle(document.querySelector('.boot-line')!).fontSize,
      panel: getComputedStyle(document.querySelector('.boot-screen__panel')!).paddingTop,
    }));
    expect(measured).toEqual({ row: rowFont, panel: panelPaddingTop });
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/loading-${width}.png` });
    await context.close();
  });

  it('shows the update page and the vessa theme as designed', async () => {
    if (!SHOTS) return;
    const context = await chromium.context({ viewport: { width: 1200, height: 800 } });
    await context.addInitScript(() => localStorage.setItem('zev.theme', 'vessa'));
    const page = await context.newPage();
    await page.goto(`${app.origin}/loading/update`);
    await page.waitForSelector('.welcome-card');
    await page.screenshot({ path: `${SHOTS}/update-vessa.png` });
    await context.close();
  });
});
