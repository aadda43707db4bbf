// Rules of the application-wide sheet that every screen relies on, measured in the real engine.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { useBrowser } from '../support/browser';
import { serveApp, type AppServer } from './appServer';

const chromium = useBrowser();
let app: AppServer;
let page: Page;

beforeAll(async () => {
  app = await serveApp();
  const context = await chromium.context();
  page = await context.newPage();
  await page.goto(`${app.origin}/`);
  await page.waitForSelector('[data-screen="app"]');
  await page.evaluate(() => {
    const stage = document.createElement('div');
    stage.id = 'stage';
    stage.innerHTML = `
      <p id="plain">Обычный текст интерфейса</p>
      <div class="bubble"><span class="bubble__text" id="message">Текст сообщения</span></div>
      <input id="field" value="поле ввода" />
      <button id="off" disabled>Нельзя</button>
      <button id="on">Можно</button>`;
    document.querySelector('[data-screen="app"]')!.append(stage);
  });
});
afterAll(async () => {
  await page?.context().close();
  await app?.stop();
});

const grainOpacity = () => page.evaluate(() => getComputedStyle(document.body, '::before').opacity);

describe('application-wide rules', () => {
  it('a disabled button is faded and gets no hover shadow', async () => {
    await page.hover('#off', { force: true });
    const off = await page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('off')!);
      return { opacity: style.opacity, shadow: style.boxShadow };
    });
    expect(off).toEqual({ opacity: '0.35', shadow: 'none' });
    await page.hover('#on');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('on')!).boxShadow !== 'none');
  });

  it('only messages and inputs are selectable', async () => {
    const selectable = await page.evaluate(() =>
      ['plain', 'message', 'field'].map((id) => getComputedStyle(document.getElementById(id)!).userSelect),
    );
    expect(selectable).toEqual(['none', 'text', 'text']);
  });

  it('a selection left over is dropped on a press outside the selectable places', async () => {
    const select = () =>
      page.evaluate(() => {
        const range = document.createRange();
        range.selectNodeContents(document.getElementById('message')!);
        const selection = document.getSelection()!;
        selection.removeAllRanges();
        selection.addRange(range);
      });
    const selected = () => page.evaluate(() => document.getSelection()!.toString());

    await select();
    await page.dispatchEvent('#message', 'pointerdown');
    expect(await selected()).toBe('Текст сообщения');
    await page.dispatchEvent('#plain', 'pointerdown');
    expect(await selected()).toBe('');
  });

  it.each([
    ['off', '0'],
    ['low', '0.04'],
    ['medium', '0.08'],
    ['high', '0.14'],
  ])('the grain at tactility %s has opacity %s', async (level, opacity) => {
    await page.evaluate((value) => document.documentElement.setAttribute('data-tactility', value), level);
    await page.waitForFunction((expected) => getComputedStyle(document.body, '::before').opacity === expected, opacity);
    expect(await grainOpacity()).toBe(opacity);
  });

  it('the grain hides when the system asks for less transparency', async () => {
    await page.evaluate(() => document.documentElement.setAttribute('data-tactility', 'high'));
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setEmulatedMedia', {
      features: [{ name: 'prefers-reduced-transparency', value: 'reduce' }],
    });
    await page.waitForFunction(() => getComputedStyle(document.body, '::before').opacity === '0');
    await cdp.send('Emulation.setEmulatedMedia', { features: [] });
    await page.waitForFunction(() => getComputedStyle(document.body, '::before').opacity === '0.14');
  });

  it('the vessa theme turns every font to Jost, monospace places included', async () => {
    await page.evaluate(() => {
      localStorage.setItem('zev.theme', 'vessa');
    });
    await page.reload();
    await page.waitForSelector('[data-screen="app"]');
    const families = await page.evaluate(() => {
      const probe = document.createElement('code');
      probe.style.fontFamily = 'var(--font-mono)';
      document.body.append(probe);
      return [getComputedStyle(document.body).fontFamily, getComputedStyle(probe).fontFamily];
    });
    expect(families.every((family) => family.startsWith('Jost'))).toBe(true);
    expect(await page.evaluate(() => document.fonts.check('16px Jost', 'Привет'))).toBe(true);
  });
});
