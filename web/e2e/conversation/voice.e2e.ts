// Voice messages in Debian's Chromium with its fake microphone: recorded by holding the button,
// cancelled by sliding up, and played back from the card.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startFixtureSite, type FixtureSite } from './fixtureSite';

const browser = useBrowser({ args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'] });
let site: FixtureSite;

beforeAll(async () => {
  site = await startFixtureSite();
});
afterAll(async () => {
  await site?.stop();
});

type Recorded = { mimeType: string; durationMs: number; size: number };

async function open(): Promise<Page> {
  const context = await browser.context({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  await page.goto(`${site.origin}/index.html?scenario=voice`);
  await page.waitForSelector('.voice-recorder__btn');
  return page;
}

const recordings = (page: Page) => page.evaluate(() => (window as unknown as { zevFixture: { recordings: Recorded[] } }).zevFixture.recordings);

async function press(page: Page) {
  const box = (await page.locator('.voice-recorder__btn').boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.waitForSelector('.voice-recorder__btn.is-recording');
  return { x, y };
}

describe('voice recording', () => {
  it('records while held, sends on release and plays back', async () => {
    const page = await open();
    await press(page);
    // The hint counts up; a second of sound is well above the 500 ms minimum.
    await page.waitForFunction(() => /^0:01 ↑ отмена$/.test(document.querySelector('.voice-recorder__hint')?.textContent ?? ''));
    await page.mouse.up();
    await page.waitForFunction(() => (window as unknown as { zevFixture: { recordings: unknown[] } }).zevFixture.recordings.length === 1);
    const [recorded] = await recordings(page);
    expect(recorded.mimeType).toMatch(/^audio\/webm/);
    expect(recorded.durationMs).toBeGreaterThanOrEqual(1000);
    expect(recorded.size).toBeGreaterThan(0);

    const card = page.locator('.voice-card');
    await card.waitFor();
    await card.getByLabel('Воспроизвести').click();
    await card.getByLabel('Пауза').waitFor();
    // Playback runs through to its end and resets the card.
    await card.getByLabel('Воспроизвести').waitFor({ timeout: 15_000 });
    expect(await card.locator('.voice-card__error').count()).toBe(0);
    await page.context().close();
  });

  it('shows the cancel hint past 40 px and cancels past 80 px', async () => {
    const page = await open();
    const { x, y } = await press(page);
    await page.mouse.move(x, y - 50);
    await page.waitForSelector('.voice-recorder__hint--cancel');
    expect(await page.locator('.voice-recorder__hint').textContent()).toBe('← отмена');
    await page.mouse.move(x, y - 90);
    await page.waitForSelector('.voice-recorder__btn:not(.is-recording):not(.is-processing)');
    await page.mouse.up();
    expect(await recordings(page)).toEqual([]);
    await page.context().close();
  });

  it('still sends when released with the cancel hint showing', async () => {
    const page = await open();
    const { x, y } = await press(page);
    await page.waitForFunction(() => /^0:01/.test(document.querySelector('.voice-recorder__hint')?.textContent ?? ''));
    await page.mouse.move(x, y - 50);
    await page.waitForSelector('.voice-recorder__hint--cancel');
    await page.mouse.up();
    await page.waitForFunction(() => (window as unknown as { zevFixture: { recordings: unknown[] } }).zevFixture.recordings.length === 1);
    await page.context().close();
  });
});
