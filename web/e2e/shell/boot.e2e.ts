// The entry applies the stored theme before the first frame, and the static style sheet already
// carries the default theme before any script runs.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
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

/** Records the root element's theme at the moment the interface first replaces the splash. */
const RECORD_FIRST_RENDER = () => {
  const record = (window as unknown as { __firstRender?: unknown[] }).__firstRender = [] as unknown[];
  new MutationObserver((mutations, observer) => {
    for (const mutation of mutations) {
      const root = mutation.target as Element;
      if (root.id !== 'root' || !root.querySelector) continue;
      if (root.querySelector('[data-testid="boot-splash"]')) continue;
      const html = document.documentElement;
      record.push({
        theme: html.getAttribute('data-theme'),
        accent: html.style.getPropertyValue('--accent'),
        background: getComputedStyle(document.body).backgroundColor,
      });
      observer.disconnect();
      return;
    }
  }).observe(document, { childList: true, subtree: true });
};

async function open_with_theme(stored: string | null, path = '/'): Promise<Page> {
  const context = await chromium.context();
  await context.addInitScript(
    ({ value }) => {
      if (value !== null) localStorage.setItem('zev.theme', value);
    },
    { value: stored },
  );
  await context.addInitScript(RECORD_FIRST_RENDER);
  const page = await context.newPage();
  await page.goto(`${app.origin}${path}`);
  await page.waitForSelector('[data-screen]');
  return page;
}

describe('boot', () => {
  it('draws the first frame of the interface in the stored theme', async () => {
    const page = await open_with_theme('vessa');
    const first = await page.evaluate(() => (window as unknown as { __firstRender: unknown[] }).__firstRender);
    expect(first).toEqual([{ theme: 'vessa', accent: '#f07d37', background: 'rgb(254, 251, 240)' }]);
    expect(await page.locator('[data-testid="boot-splash"]').count()).toBe(0);
    const fontUi = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
    expect(fontUi.startsWith('Jost')).toBe(true);
    await page.context().close();
  });

  it.each([[null], ['dark'], ['VESSA']])('a stored theme of %j boots in basalt', async (stored) => {
    const page = await open_with_theme(stored);
    const first = await page.evaluate(() => (window as unknown as { __firstRender: unknown[] }).__firstRender);
    expect(first).toEqual([{ theme: 'basalt', accent: '#a1a1a6', background: 'rgb(22, 22, 24)' }]);
    await page.context().close();
  });

  it('before any script runs the page already has the basalt surface and the splash', async () => {
    const context = await chromium.context({ javaScriptEnabled: false });
    const page = await context.newPage();
    await page.goto(`${app.origin}/`);
    const look = await page.evaluate(() => ({
      surface: getComputedStyle(document.documentElement).getPropertyValue('--surface-base').trim(),
      text: getComputedStyle(document.documentElement).getPropertyValue('--text-primary').trim(),
      body: getComputedStyle(document.body).backgroundColor,
      splash: !!document.querySelector('#root [data-testid="boot-splash"]'),
      portal: !!document.getElementById('kanban-datepicker-portal'),
    }));
    expect(look).toEqual({ surface: '#161618', text: '#e5e5e7', body: 'rgb(22, 22, 24)', splash: true, portal: true });
    await context.close();
  });

  it('carries the page texts and links of the main page', async () => {
    const page = await open_with_theme(null);
    const head = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      title: document.title,
      description: document.querySelector('meta[name="description"]')?.getAttribute('content'),
      manifest: document.querySelector('link[rel="manifest"]')?.getAttribute('href'),
      themeColor: document.querySelector('meta[name="theme-color"]')?.getAttribute('content'),
    }));
    expect(head).toEqual({
      lang: 'ru',
      title: 'ZEV',
      description: 'ZEV — приватный E2E мессенджер',
      manifest: '/manifest.webmanifest',
      themeColor: '#000000',
    });
    const manifest = await page.evaluate(async () => (await fetch('/manifest.webmanifest')).json());
    expect(manifest).toMatchObject({ short_name: 'ZEV', start_url: '/', display: 'standalone' });
    await page.context().close();
  });

  it('serves the media the interface names', async () => {
    const page = await open_with_theme(null);
    const answers = await page.evaluate(async () => {
      const paths = [
        '/emoji/lock-keyhole-open.svg?v=1',
        '/icons/favicon.svg',
        '/icons/icon-512x512.png',
        '/sounds/MessageIn.m4a',
        '/stickers/tavrick_Y2K/earthinchains.svg',
        '/icons_new/banknote-arrow-up%201.svg',
        '/themes/xp-wallpaper.png',
      ];
      return Promise.all(
        paths.map(async (path) => {
          const res = await fetch(path);
          const head = new TextDecoder().decode(new Uint8Array(await res.arrayBuffer()).slice(0, 15));
          // A missing file would fall back to the main page.
          return [path, res.status, head.toLowerCase() !== '<!doctype html>'];
        }),
      );
    });
    for (const [path, status, looksRight] of answers) expect([path, status, looksRight]).toEqual([path, 200, true]);
    const decodes = await page.evaluate(
      () =>
        new Promise<boolean>((done) => {
          const audio = new Audio('/sounds/Notification.m4a');
          audio.addEventListener('loadedmetadata', () => done(audio.duration > 0.1 && audio.duration < 2));
          audio.addEventListener('error', () => done(false));
        }),
    );
    expect(decodes).toBe(true);
    await page.context().close();
  });
});
