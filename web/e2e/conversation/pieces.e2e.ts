// The chat's pieces in Debian's Chromium with the real style sheets: every message kind in both
// themes, wide and narrow, and a corpus of hostile content that must not run, open or spill.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startFixtureSite, type FixtureSite } from './fixtureSite';

const browser = useBrowser();
let site: FixtureSite;
// Screenshots are kept for people to look at; CI ignores them.
const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-chat-screens');

beforeAll(async () => {
  site = await startFixtureSite();
  site.previews.set('https://example.org/article', { ok: true, title: 'Статья о чём-то', siteName: 'Example', description: 'Короткое описание статьи.', imageProxyUrl: '/api/link-preview/image?id=1', fallback: false });
  site.previews.set('https://example.org/only-a-link', { ok: false, title: null, siteName: null, description: null, imageProxyUrl: null, fallback: true });
  site.previews.set('https://preview.example/hostile', {
    ok: true,
    title: '<img src=x onerror="window.__pwned=30">Заголовок',
    siteName: '<script>window.__pwned=31</script>',
    description: '\u202E' + 'D'.repeat(4000),
    imageProxyUrl: 'javascript:window.__pwned=32',
    fallback: false,
  });
  mkdirSync(shotDir, { recursive: true });
});
afterAll(async () => {
  await site?.stop();
});

async function open(scenario: string, theme: string, size: { width: number; height: number }): Promise<Page> {
  const context = await browser.context({ viewport: size });
  const page = await context.newPage();
  page.on('dialog', (dialog) => void dialog.dismiss());
  await page.goto(`${site.origin}/index.html?scenario=${scenario}&theme=${theme}`);
  await page.waitForFunction(() => (window as unknown as { zevFixture?: { ready: boolean } }).zevFixture?.ready === true);
  await page.waitForSelector('.bubble');
  return page;
}

/** Everything inside the list stays inside it: nothing forces the page to scroll sideways. */
async function overflow(page: Page) {
  return page.evaluate(() => {
    const list = document.querySelector('.chat-shell__body')!;
    const limit = list.getBoundingClientRect().right + 1;
    const wide = [...document.querySelectorAll('.bubble')].filter((b) => b.getBoundingClientRect().right > limit).map((b) => b.getAttribute('data-message-id'));
    return { wide, pageScrolls: document.documentElement.scrollWidth > window.innerWidth + 1, listScrolls: list.scrollWidth > list.clientWidth + 1 };
  });
}

const SIZES = { wide: { width: 1200, height: 800 }, narrow: { width: 400, height: 800 } };

/** Cards load when they come near the screen: walk the list from the newest end to the oldest. */
async function scroll_through(page: Page): Promise<void> {
  const steps = await page.evaluate(() => {
    const list = document.querySelector('.chat-shell__body')!;
    return Math.ceil(list.scrollHeight / list.clientHeight);
  });
  for (let i = 0; i <= steps; i += 1) {
    // Two frames let the intersection observers report before the next step.
    await page.evaluate(
      (step) =>
        new Promise((done) => {
          const list = document.querySelector('.chat-shell__body')!;
          list.scrollTop = -step * list.clientHeight;
          requestAnimationFrame(() => requestAnimationFrame(done));
        }),
      i,
    );
  }
}

describe('message kinds', () => {
  it.each([
    ['basalt', 'wide'],
    ['basalt', 'narrow'],
    ['vessa', 'wide'],
    ['vessa', 'narrow'],
  ] as const)('draw in the %s theme, %s, without spilling', async (theme, size) => {
    const page = await open('kinds', theme, SIZES[size]);
    await page.waitForSelector('.bubble__link-preview-title');
    await scroll_through(page);
    await page.waitForFunction(() => document.querySelectorAll('.bubble__media-img').length >= 4);
    expect(await overflow(page)).toEqual({ wide: [], pageScrolls: false, listScrolls: false });
    const list = page.locator('.chat-shell__body');
    await list.evaluate((element) => (element.scrollTop = 0));
    await page.screenshot({ path: join(shotDir, `kinds-${theme}-${size}-newest.png`) });
    await list.evaluate((element) => (element.scrollTop = -element.scrollHeight));
    await page.screenshot({ path: join(shotDir, `kinds-${theme}-${size}-oldest.png`) });
    await page.context().close();
  });

  it('shows each kind with its own parts', async () => {
    const page = await open('kinds', 'basalt', SIZES.wide);
    await page.waitForSelector('.voice-card');
    const seen = await page.evaluate(() => ({
      gallery: document.querySelectorAll('.bubble__media--gallery-3 .image-card').length,
      fileNames: [...document.querySelectorAll('.file-card__name')].map((e) => e.textContent),
      sticker: !!document.querySelector('.bubble--sticker-naked .bubble__sticker'),
      emojiOnly: document.querySelectorAll('.bubble__text--emoji-only-single, .bubble__text--emoji-only-multi').length,
      system: document.querySelector('.bubble--system-auto .bubble__system-badge-aside')?.textContent,
      missingReply: document.querySelector('.bubble__reply--missing .bubble__reply-text')?.textContent,
      deleted: !!document.querySelector('.bubble--deleted'),
      queued: !!document.querySelector('.bubble--queued'),
      failedRetry: !!document.querySelector('.bubble--failed .bubble__status--failed'),
      reactions: [...document.querySelectorAll('.bubble__reaction')].map((e) => [e.textContent, e.classList.contains('is-own')]),
    }));
    expect(seen).toEqual({
      gallery: 3,
      // Newest first in document order.
      fileNames: ['schema.png', 'Договор аренды.pdf'],
      sticker: true,
      emojiOnly: 2,
      system: 'Запросил: @anna',
      missingReply: 'Сообщение недоступно',
      deleted: true,
      queued: true,
      failedRetry: true,
      reactions: [['2', true], ['1', true]],
    });
    await page.context().close();
  });

  it('opens the action menu inside the list and the picture in the viewer', async () => {
    const page = await open('kinds', 'basalt', SIZES.wide);
    await page.locator('.bubble', { hasText: 'Вторая строка ответа' }).locator('.bubble__text').click();
    const menu = page.locator('.bubble__actions');
    await menu.waitFor();
    const inside = await page.evaluate(() => {
      const m = document.querySelector('.bubble__actions')!.getBoundingClientRect();
      const l = document.querySelector('.chat-shell__body')!.getBoundingClientRect();
      return m.left >= l.left && m.right <= l.right;
    });
    expect(inside).toBe(true);
    await page.screenshot({ path: join(shotDir, 'menu-basalt-wide.png') });
    await page.keyboard.press('Escape');
    await scroll_through(page);
    await page.locator('.bubble__media-button').first().click();
    await page.waitForSelector('.image-viewer:not(.image-viewer--loading)');
    await page.screenshot({ path: join(shotDir, 'viewer-basalt-wide.png') });
    await page.keyboard.press('Escape');
    await page.waitForSelector('.image-viewer', { state: 'detached' });
    await page.context().close();
  });
});

describe('hostile content', () => {
  it.each([
    ['wide', SIZES.wide],
    ['narrow', SIZES.narrow],
  ] as const)('runs no script, links only http(s) and keeps its place (%s)', async (name, size) => {
    const page = await open('hostile', 'basalt', size);
    await page.waitForSelector('.bubble__link-preview-title');
    await page.waitForSelector('.peer-profile');
    await page.screenshot({ path: join(shotDir, `hostile-profile-${name}.png`) });
    await page.keyboard.press('Escape');
    const result = await page.evaluate(() => ({
      pwned: (window as unknown as { __pwned?: number }).__pwned ?? null,
      hrefs: [...document.querySelectorAll('a[href]')].map((a) => a.getAttribute('href')!),
      injected: document.querySelectorAll('.chat-shell__body img[onerror], .chat-shell__body script, .peer-profile img[onerror]').length,
      fileNames: [...document.querySelectorAll('.file-card__name')].map((e) => e.textContent),
    }));
    // A right-to-left override cannot make an ".exe" read as a ".pdf".
    expect(result.fileNames).toContain('xfdp.exe');
    expect(result.pwned).toBeNull();
    expect(result.injected).toBe(0);
    expect(result.hrefs.length).toBeGreaterThan(0);
    for (const href of result.hrefs) expect(href).toMatch(/^https?:\/\//);
    expect(await overflow(page)).toEqual({ wide: [], pageScrolls: false, listScrolls: false });
    await page.screenshot({ path: join(shotDir, `hostile-${name}.png`) });
    // Every link opens only what it shows: clicking them all opens no script.
    for (const link of await page.locator('.chat-shell__body a[href]').all()) await link.click({ modifiers: ['Control'] }).catch(() => undefined);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned ?? null)).toBeNull();
    expect(site.requests.some((path) => path.includes('javascript'))).toBe(false);
    await page.context().close();
  });
});
