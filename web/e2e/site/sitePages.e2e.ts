// The legal pages and site files of the build folder, served by the local service for their
// short paths, in Debian's Chromium: each page with its title, the narrow layout's one scrolling
// row of links, and the site files byte for byte as built.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { startAppService, web_dist } from '../support/webApp';
import { LEGAL_PAGES } from './legalPages';

const webDist = web_dist();
const SHOTS = process.env.ZEV_E2E_SHOTS;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

const chromium = useBrowser();
let service: LocalService;

beforeAll(async () => {
  service = await startAppService({}, 'terms.html');
});
afterAll(async () => {
  await service?.stop();
});

describe('legal pages', () => {
  it.each(LEGAL_PAGES)('%s answers its page, with or without ".html" or a trailing "/"', async (path, title) => {
    for (const variant of [path, `${path}.html`, `${path}/`]) {
      const res = await fetch(`${service.origin}${variant}`);
      expect(res.status, variant).toBe(200);
      expect(res.headers.get('content-type')).toBe('text/html; charset=utf-8');
      expect(await res.text()).toContain(`<title>${title}</title>`);
    }
  });

  it('draws the page with its style sheet and runs no script', async () => {
    const context = await chromium.context({ viewport: { width: 1200, height: 800 }, javaScriptEnabled: false });
    const page = await context.newPage();
    const failed: string[] = [];
    page.on('response', (res) => res.status() >= 400 && failed.push(res.url()));
    await page.goto(`${service.origin}/terms`);
    expect(await page.title()).toBe('Пользовательское соглашение - Пелмар');
    expect(await page.locator('h1').textContent()).toBe('Пользовательское соглашение');
    expect(await page.locator('.legal-page__article h2').count()).toBe(12);
    // The dark scheme of legal.css is applied.
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgb(20, 20, 20)');
    expect(await page.locator('.legal-page__header').evaluate((el) => getComputedStyle(el).position)).toBe('sticky');
    expect(failed).toEqual([]);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/legal-terms-wide.png` });
    await context.close();
  });

  it('on a 375 px screen keeps the links in one scrolling row and stacks the footer', async () => {
    const context = await chromium.context({ viewport: { width: 375, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${service.origin}/privacy`);
    const nav = page.locator('.legal-page__header .legal-page__nav');
    const layout = await nav.evaluate((el) => ({
      wrap: getComputedStyle(el).flexWrap,
      overflow: getComputedStyle(el).overflowX,
      scrolls: el.scrollWidth > el.clientWidth,
      rows: new Set([...el.querySelectorAll('a')].map((a) => Math.round(a.getBoundingClientRect().top))).size,
    }));
    expect(layout).toEqual({ wrap: 'nowrap', overflow: 'auto', scrolls: true, rows: 1 });
    const columns = await page.locator('.legal-page__footer-column').evaluateAll((els) => els.map((el) => el.getBoundingClientRect().left));
    expect(columns[0]).toBe(columns[1]);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/legal-privacy-narrow.png`, fullPage: false });
    await context.close();
  });
});

describe('site files', () => {
  it.each([
    ['/robots.txt', 'text/plain; charset=utf-8'],
    ['/sitemap.xml', 'application/xml'],
    ['/manifest-pelmar.webmanifest', 'application/manifest+json; charset=utf-8'],
  ])('%s is served as built', async (path, type) => {
    const res = await fetch(`${service.origin}${path}`);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe(type);
    expect(await res.text()).toBe(readFileSync(join(webDist, path), 'utf8'));
  });

  it('answers "/test" with the OAuth test page, which asks not to be indexed', async () => {
    const res = await fetch(`${service.origin}/test`);
    const html = await res.text();
    expect(html).toContain('<title>Пелмар — Test OAuth</title>');
    expect(html).toContain('<meta name="robots" content="noindex,nofollow" />');
    // Linked from nowhere: no page of the build names it.
    for (const page of ['index.html', 'terms.html', 'privacy.html']) {
      expect(readFileSync(join(webDist, page), 'utf8')).not.toMatch(/href="\/test(\.html)?"/);
    }
  });
});
