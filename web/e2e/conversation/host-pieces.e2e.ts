// The chat's pieces in the real desktop host's engine (Chromium 102): every message kind draws,
// the image viewer zooms with react-zoom-pan-pinch, and the crop dialog crops with Cropper.js.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { HostHandle } from '../support/host';
import { has_test_host, launch_chat_host, page_bundle, type ChatHost } from './hostPage';

let chat: ChatHost | undefined;
let host: HostHandle;
const shotDir = process.env.ZEV_SCREENSHOT_DIR ?? join(process.env.TMPDIR ?? '/tmp', 'zev-chat-screens');

beforeAll(async () => {
  if (!has_test_host()) return;
  const code = await page_bundle(fileURLToPath(new URL('./fixture/main.tsx', import.meta.url)), [react()]);
  chat = await launch_chat_host();
  host = chat.host;
  // The fixture takes the page over from the app, which no screen of it needs here.
  await host.page.evaluate(() => {
    document.body.innerHTML = '<div id="root"></div>';
  });
  await host.page.evaluate(code);
  await host.page.waitFor(() => document.querySelectorAll('.bubble').length > 10, { timeoutMs: 20_000 });
}, 180_000);

afterAll(async () => {
  await chat?.stop();
});

/** Scrolls the list from its newest end to its oldest so every card loads. */
function scroll_through() {
  return host.page.evaluate(async () => {
    const list = document.querySelector('.chat-shell__body')!;
    for (let step = 0; step * list.clientHeight <= list.scrollHeight; step += 1) {
      list.scrollTop = -step * list.clientHeight;
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    }
  });
}

describe.skipIf(!has_test_host())('chat pieces in the desktop host', () => {
  it('draws the message kinds', async () => {
    expect(await host.page.evaluate(() => navigator.userAgent)).toMatch(/QtWebEngine/);
    await scroll_through();
    await host.page.waitFor(() => document.querySelectorAll('.bubble__media-img').length >= 4, { timeoutMs: 20_000 });
    const drawn = await host.page.evaluate(() => ({
      gallery: getComputedStyle(document.querySelector('.bubble__media--gallery')!).gridTemplateColumns.split(' ').length,
      voiceBars: document.querySelectorAll('.voice-card__bar').length,
      spills: document.documentElement.scrollWidth > window.innerWidth + 1,
    }));
    expect(drawn).toEqual({ gallery: 3, voiceBars: 40, spills: false });
    writeFileSync(join(shotDir, 'host-kinds.png'), await host.page.screenshot());
  });

  it('zooms a picture in the viewer on a double click', async () => {
    await host.page.evaluate(() => (document.querySelector('.bubble__media-button') as HTMLButtonElement).click());
    await host.page.waitFor(() => !!document.querySelector('.image-viewer:not(.image-viewer--loading) .image-viewer__img'), { timeoutMs: 15_000 });
    await host.page.evaluate(() => {
      const picture = document.querySelector('.image-viewer__img')!;
      const box = picture.getBoundingClientRect();
      const at = { bubbles: true, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
      picture.dispatchEvent(new MouseEvent('mousedown', at));
      picture.dispatchEvent(new MouseEvent('mouseup', at));
      picture.dispatchEvent(new MouseEvent('dblclick', at));
    });
    // The zoom animates over 200 ms toward 1.85.
    await host.page.waitFor(() => new DOMMatrix(getComputedStyle(document.querySelector('.image-viewer__stage')!).transform).a > 1.5, { timeoutMs: 5_000 });
    writeFileSync(join(shotDir, 'host-viewer-zoomed.png'), await host.page.screenshot());
    await host.page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    await host.page.waitFor(() => !document.querySelector('.image-viewer'), { timeoutMs: 10_000 });
  });

  it('crops a dropped photo with Cropper.js', async () => {
    await host.page.evaluate(async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 900;
      canvas.height = 600;
      const context = canvas.getContext('2d')!;
      context.fillStyle = '#4a7';
      context.fillRect(0, 0, 900, 600);
      const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), 'image/png'));
      const transfer = new DataTransfer();
      transfer.items.add(new File([blob], 'photo.png', { type: 'image/png' }));
      document.querySelector('.chat-shell__composer')!.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
    });
    await host.page.waitFor(() => !!document.querySelector('.image-send-preview'), { timeoutMs: 10_000 });
    await host.page.evaluate(() => [...document.querySelectorAll('.image-send-preview button')].find((b) => b.textContent === 'Кадрировать')!.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    await host.page.waitFor(() => !!document.querySelector('.image-crop__stage--ready cropper-canvas'), { timeoutMs: 15_000 });
    writeFileSync(join(shotDir, 'host-crop.png'), await host.page.screenshot());
    const before = await host.page.evaluate(() => document.querySelector('.image-send-preview img')!.getAttribute('src'));
    await host.page.evaluate(() => [...document.querySelectorAll('.image-crop button')].find((b) => b.textContent === 'Готово')!.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    await host.page.waitFor(() => !document.querySelector('.image-crop'), { timeoutMs: 15_000 });
    const after = await host.page.evaluate(() => document.querySelector('.image-send-preview img')!.getAttribute('src'));
    expect(after).not.toBe(before);
  });
});
