// The chats section and the conversation view in Debian's Chromium over a 10,000-message chat:
// the list opens at its newest message, pages older history without moving what the reader
// looks at, and looks right in both themes, wide and narrow.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startFixtureSite, type FixtureSite } from './fixtureSite';
import { LONG_WORD } from './screens/conversation';

const browser = useBrowser();
let site: FixtureSite;
const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-chat-screens');

beforeAll(async () => {
  site = await startFixtureSite('screens');
  mkdirSync(shotDir, { recursive: true });
});
afterAll(async () => {
  await site?.stop();
});

type Fixture = { ready: boolean; olderCalls: number; loaded: number };

async function open(query: string, size: { width: number; height: number }): Promise<Page> {
  const context = await browser.context({ viewport: size });
  const page = await context.newPage();
  page.on('dialog', (dialog) => void dialog.dismiss());
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(`${site.origin}/index.html?${query}`);
  await page.waitForFunction(() => (window as unknown as { zevFixture?: Fixture }).zevFixture?.ready === true);
  return page;
}

const fixture = (page: Page) => page.evaluate(() => ({ ...(window as unknown as { zevFixture: Fixture }).zevFixture }));

/** The row nearest the top of the list's viewport and its distance from the viewport's top. */
async function anchor_row(page: Page): Promise<{ id: string; top: number }> {
  return page.evaluate(() => {
    const list = document.querySelector('.message-list')!;
    const listTop = list.getBoundingClientRect().top;
    const rows = [...list.querySelectorAll<HTMLElement>('.message-list__row')];
    const row = rows.find((r) => r.getBoundingClientRect().top >= listTop)!;
    return { id: row.dataset.messageId!, top: row.getBoundingClientRect().top - listTop };
  });
}

async function top_of(page: Page, id: string): Promise<number> {
  return page.evaluate((messageId) => {
    const list = document.querySelector('.message-list')!;
    const row = list.querySelector<HTMLElement>(`.message-list__row[data-message-id="${messageId}"]`)!;
    return row.getBoundingClientRect().top - list.getBoundingClientRect().top;
  }, id);
}

describe('a conversation of 10,000 messages', () => {
  it('opens at the newest message and pages back one page at a time without moving the rows on screen', async () => {
    const page = await open('count=10000', { width: 1200, height: 800 });
    await page.waitForSelector('.message-list__row[data-message-id="m-9999"]');
    const start = await page.evaluate(() => {
      const list = document.querySelector('.message-list')!;
      const newest = list.querySelector('[data-message-id="m-9999"]')!.getBoundingClientRect();
      return { scrollTop: list.scrollTop, newestVisible: newest.bottom <= list.getBoundingClientRect().bottom + 1 };
    });
    expect(start).toEqual({ scrollTop: 0, newestVisible: true });

    for (let pageNumber = 1; pageNumber <= 12; pageNumber += 1) {
      const before = await fixture(page);
      // Scroll to where the oldest sentinel comes near, as a reader dragging up would.
      await page.evaluate(() => {
        const list = document.querySelector('.message-list')!;
        list.scrollTop = -(list.scrollHeight - list.clientHeight - 150);
      });
      const anchor = await anchor_row(page);
      await page.waitForFunction((loaded) => (window as unknown as { zevFixture: Fixture }).zevFixture.loaded > loaded, before.loaded);
      await page.waitForFunction(() => !document.querySelector('.message-list__older-loading--active'));
      const after = await fixture(page);
      expect(after.olderCalls - before.olderCalls).toBe(1);
      expect(Math.abs((await top_of(page, anchor.id)) - anchor.top)).toBeLessThanOrEqual(1);
    }
    expect((await fixture(page)).loaded).toBe(50 * 13);
  });

  it('keeps the rows where the reader scrolled while an older page loaded', async () => {
    const page = await open('count=10000&olderDelay=600', { width: 1200, height: 800 });
    await page.waitForSelector('.message-list__row[data-message-id="m-9999"]');
    await page.evaluate(() => {
      const list = document.querySelector('.message-list')!;
      list.scrollTop = -(list.scrollHeight - list.clientHeight - 150);
    });
    await page.waitForSelector('.message-list__older-loading--active');
    // The reader goes on down the list before the page is there.
    await page.evaluate(() => (document.querySelector('.message-list')!.scrollTop += 400));
    const anchor = await anchor_row(page);
    await page.waitForFunction(() => !document.querySelector('.message-list__older-loading--active'));
    expect((await fixture(page)).loaded).toBe(100);
    expect(Math.abs((await top_of(page, anchor.id)) - anchor.top)).toBeLessThanOrEqual(1);
  });

  it('stays at the newest end when the user sends', async () => {
    const page = await open('count=300', { width: 1200, height: 800 });
    await page.waitForSelector('.message-list__row');
    await page.click('.chat-shell__composer-input');
    await page.keyboard.type('новое сообщение');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.message-list__row')][0]?.textContent?.includes('новое сообщение'));
    expect(await page.evaluate(() => document.querySelector('.message-list')!.scrollTop)).toBe(0);
  });
});

describe('the local search', () => {
  /** The hit for a word deep in a long message shows the word marked, on screen, not only its head line. */
  async function shows_long_hit(page: Page): Promise<void> {
    await page.fill('.search-panel--overlay .search-panel__input', LONG_WORD);
    await page.waitForSelector('.search-panel__result mark');
    const hit = await page.evaluate(() => {
      const mark = document.querySelector('.search-panel__result mark')!;
      const box = mark.getBoundingClientRect();
      const seen = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return { marked: mark.textContent, onScreen: seen === mark || mark.contains(seen), preview: mark.closest('.search-panel__preview')!.textContent! };
    });
    expect(hit).toMatchObject({ marked: LONG_WORD, onScreen: true });
    expect(hit.preview.startsWith('…')).toBe(true);
    expect(hit.preview.endsWith('…')).toBe(true);
  }

  it('finds a message in the stored history and jumps to it, paging older rows in', async () => {
    const page = await open('count=400', { width: 1200, height: 800 });
    await page.waitForSelector('.message-list__row');
    await page.click('.chat-head__button[aria-label="Поиск в чате"]');
    await shows_long_hit(page);
    await page.fill('.search-panel--overlay .search-panel__input', '120: ');
    await page.locator('.search-panel__result', { has: page.locator('mark', { hasText: '120: ' }) }).click();
    await page.waitForSelector('.message-list__row[data-message-id="m-120"] .bubble--flash');
    expect(await page.$('.search-panel--overlay')).toBeNull();
  });

  it('shows the marked words of a long message on the narrow layout too', async () => {
    const page = await open('count=400', { width: 400, height: 800 });
    await page.waitForSelector('.message-list__row');
    await page.getByRole('button', { name: 'Меню', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Поиск в чате' }).click();
    await shows_long_hit(page);
  });
});

describe('the right rail', () => {
  const railWidth = (page: Page) => page.evaluate(() => Math.round(document.querySelector('.chat-shell__right-rail')?.getBoundingClientRect().width ?? 0));
  const paneWidth = (page: Page) => page.evaluate(() => Math.round(document.querySelector('.chat-shell')!.getBoundingClientRect().width));

  it('reads its stored width within 400..750, keeps a dragged width across a reload, and shows by the pane\'s width', async () => {
    const page = await open('count=400', { width: 1600, height: 900 });
    for (const [stored, shown] of [
      ['90', 400],
      ['9000', 750],
    ] as const) {
      await page.evaluate((value) => localStorage.setItem('quen_chat_right_rail_width_px', value), stored);
      await page.reload();
      await expect.poll(() => railWidth(page)).toBe(shown);
    }
    // The handle is on the rail's left edge: dragging it right narrows the rail.
    const handle = (await page.locator('.chat-shell__right-rail-handle').boundingBox())!;
    const [x, y] = [handle.x + handle.width / 2, handle.y + handle.height / 2];
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 100, y, { steps: 4 });
    await page.mouse.move(x + 300, y, { steps: 4 });
    await page.mouse.up();
    await expect.poll(() => railWidth(page)).toBe(450);
    expect(await page.evaluate(() => localStorage.getItem('quen_chat_right_rail_width_px'))).toBe('450');
    await page.reload();
    await expect.poll(() => railWidth(page)).toBe(450);

    // Narrowing the window keeps the rail while the main column keeps 480 px beside it.
    const sidebar = 1600 - (await paneWidth(page));
    await page.setViewportSize({ width: sidebar + 450 + 480, height: 900 });
    await expect.poll(() => paneWidth(page)).toBe(450 + 480);
    expect(await railWidth(page)).toBe(450);
    await page.setViewportSize({ width: sidebar + 450 + 470, height: 900 });
    await expect.poll(() => railWidth(page)).toBe(0);
    await page.setViewportSize({ width: sidebar + 1_100, height: 900 });
    await expect.poll(() => railWidth(page)).toBe(450);
  });

  it('stacks its panels one under another and scrolls, however many hits the search finds', async () => {
    const page = await open('count=400', { width: 1600, height: 900 });
    await page.waitForSelector('.message-list__row[data-message-id="m-399"]');
    await page.fill('.chat-shell__right-rail .search-panel--rail .search-panel__input', 'привет');
    await expect.poll(() => page.locator('.chat-shell__right-rail .search-panel__result').count()).toBeGreaterThan(20);
    // A panel squeezed below its content lets that content spill over the next panel.
    const squeezed = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('.chat-shell__right-rail-panels > *')]
        .filter((panel) => panel.scrollHeight > panel.clientHeight + 1)
        .map((panel) => panel.getAttribute('aria-label') ?? panel.className),
    );
    expect(squeezed).toEqual([]);
  });

  it('jumps to a pinned message outside the loaded history, paging older history in until it is there, and flashes it', async () => {
    const page = await open('count=400&pinned=m-200', { width: 1600, height: 900 });
    await page.waitForSelector('.message-list__row[data-message-id="m-399"]');
    await page.click('.chat-shell__right-rail [aria-label="Закреплённые сообщения"] .search-panel__result');
    await page.waitForSelector('.message-list__row[data-message-id="m-200"] .bubble--flash', { timeout: 30_000 });
    const seen = () =>
      page.evaluate(() => {
        const list = document.querySelector('.message-list')!.getBoundingClientRect();
        const row = document.querySelector('.message-list__row[data-message-id="m-200"]')!.getBoundingClientRect();
        return row.bottom > list.top && row.top < list.bottom;
      });
    await expect.poll(seen).toBe(true);
    // One page per request: the pages up to the target, and perhaps the next one its
    // neighbourhood at the oldest end asks for. A request is counted when it starts and its
    // rows when it ends, so the two are compared once none is in flight.
    await expect.poll(async () => {
      const { loaded, olderCalls } = await fixture(page);
      return loaded === 50 * (olderCalls + 1);
    }).toBe(true);
    expect((await fixture(page)).olderCalls).toBeGreaterThanOrEqual(3);
  });

  it('jumps to a pinned message 5,000 back in a 10,000-message chat and lands on it, flashing', async () => {
    const page = await open('count=10000&pinned=m-4999&olderDelay=5', { width: 1600, height: 900 });
    await page.waitForSelector('.message-list__row[data-message-id="m-9999"]');
    await page.click('.chat-shell__right-rail [aria-label="Закреплённые сообщения"] .search-panel__result');
    // A hundred pages, one at a time: about half a minute here, more on a smaller machine.
    await page.waitForSelector('.message-list__row[data-message-id="m-4999"] .bubble--flash', { timeout: 240_000 });
    const landed = await page.evaluate(() => {
      const list = document.querySelector('.message-list')!.getBoundingClientRect();
      const row = document.querySelector('.message-list__row[data-message-id="m-4999"]')!.getBoundingClientRect();
      return row.bottom > list.top && row.top < list.bottom;
    });
    expect(landed).toBe(true);
    expect((await fixture(page)).loaded).toBeGreaterThanOrEqual(5_001);
  }, 300_000);
});

describe('screens', () => {
  it.each([
    ['basalt', 'wide', { width: 1200, height: 800 }, ''],
    ['vessa', 'wide', { width: 1200, height: 800 }, ''],
    ['basalt', 'narrow-chat', { width: 400, height: 800 }, ''],
    ['vessa', 'narrow-chat', { width: 400, height: 800 }, ''],
    ['basalt', 'narrow-sidebar', { width: 400, height: 800 }, '&pane=sidebar'],
    ['vessa', 'narrow-sidebar', { width: 400, height: 800 }, '&pane=sidebar'],
    ['basalt', 'rail', { width: 1600, height: 900 }, ''],
  ])('%s %s', async (theme, name, size, extra) => {
    const page = await open(`count=400&theme=${theme}${extra}`, size);
    await page.waitForSelector(extra ? '.contact-row' : '.message-list__row');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shotDir, `screens-${name}-${theme}.png`) });
    const state = await page.evaluate(() => ({
      pwned: (window as unknown as { __pwned?: number }).__pwned ?? null,
      pageScrolls: document.documentElement.scrollWidth > window.innerWidth + 1,
      rail: !!document.querySelector('.chat-shell__right-rail'),
      // A row's picture without an image shows the first letter of the name beside it.
      initials: [...document.querySelectorAll('.contact-row')].map((row) => [
        row.querySelector('.contact-row__avatar')!.textContent,
        row.querySelector('.contact-row__name')!.textContent!.replace(/^@/, '').charAt(0).toUpperCase(),
      ]),
      // Where each bubble sits across the list: own ones 16 px from its right, the peer's 16 px from its left.
      sides: (() => {
        const list = document.querySelector('.message-list');
        if (!list) return { own: [], peer: [] };
        const left = list.getBoundingClientRect().left;
        const right = left + list.clientWidth;
        const edges = (selector: string, edge: (box: DOMRect) => number) =>
          [...new Set([...list.querySelectorAll(selector)].map((bubble) => Math.round(edge(bubble.getBoundingClientRect()))))];
        return { own: edges('.bubble--me', (box) => right - box.right), peer: edges('.bubble--them', (box) => box.left - left) };
      })(),
    }));
    if (!extra) expect(state.sides).toEqual({ own: [16], peer: [16] });
    for (const [shown, wanted] of state.initials) expect(shown).toBe(wanted);
    expect(state.pwned).toBeNull();
    expect(state.pageScrolls).toBe(false);
    expect(state.rail).toBe(name === 'rail');
  });
});
