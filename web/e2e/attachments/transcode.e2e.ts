// Picked files in Debian's Chromium: the policy, pictures re-encoded as JPEG within 1280 pixels,
// and a video compressed to MP4 with H.264 and Opus.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { make_test_video } from './mediaFixtures';
import { startAttachmentsPage } from './testPage';

const browser = useBrowser();
let site: Awaited<ReturnType<typeof startAttachmentsPage>>;
let page: Page;

beforeAll(async () => {
  site = await startAttachmentsPage();
  page = await (await browser.context()).newPage();
  await page.goto(`${site.origin}/index.html`);
  await page.waitForFunction(() => window.zevAttachmentsReady === true);
}, 120_000);
afterAll(async () => {
  await site?.stop();
});

/** Reads the codecs of an MP4 from its sample descriptions (avc1 / vp09, Opus / mp4a). */
function mp4_codecs(bytes: Buffer): string[] {
  return ['avc1', 'vp09', 'Opus', 'mp4a'].filter((box) => bytes.includes(Buffer.from(box)));
}

describe('preparing picked files in Chromium', () => {
  it('re-encodes a PNG as JPEG, and fits a 4000 x 1000 picture within 1280 pixels', async () => {
    const result = await page.evaluate(async () => {
      const draw = async (width: number, height: number) => {
        const canvas = new OffscreenCanvas(width, height);
        const context = canvas.getContext('2d')!;
        context.fillStyle = '#3a7';
        context.fillRect(0, 0, width, height);
        return new File([await canvas.convertToBlob({ type: 'image/png' })], 'picture.png', { type: 'image/png' });
      };
      const small = await window.zevAttachments.messaging.prepare_image_for_upload(await draw(800, 600));
      const wide = await window.zevAttachments.messaging.prepare_image_for_upload(await draw(4000, 1000));
      const kept = await window.zevAttachments.messaging.downscale_image(await draw(800, 600), 1280);
      const resized = await window.zevAttachments.messaging.downscale_image(await draw(4000, 1000), 1280);
      return {
        small: [small.mime, small.width, small.height, small.plainBytes[0], small.plainBytes[1]],
        wide: [wide.width, wide.height],
        kept: kept.name,
        resized: [resized.name, resized.type],
      };
    });
    expect(result.small).toEqual(['image/jpeg', 800, 600, 0xff, 0xd8]);
    expect(result.wide).toEqual([1280, 320]);
    expect(result.kept).toBe('picture.png');
    expect(result.resized).toEqual(['picture-resized.jpg', 'image/jpeg']);
  });

  it('refuses a script by type and a batch file by name, with the policy text', async () => {
    const refused = await page.evaluate(async () => {
      const attempt = async (name: string, type: string) => {
        try {
          await window.zevAttachments.messaging.prepare_picked_file(new File(['x'], name, { type }));
          return 'allowed';
        } catch (error) {
          return (error as Error).message;
        }
      };
      return [await attempt('a.js', 'text/javascript'), await attempt('run.bat', ''), await attempt('empty.txt', 'text/plain')];
    });
    expect(refused).toEqual(['Этот тип файла не разрешён', 'Этот тип файла не разрешён', 'allowed']);
  });

  it('compresses a video to MP4 with H.264 video and Opus sound', async () => {
    const clip = make_test_video();
    const outcome = await page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const progress: number[] = [];
      const prepared = await window.zevAttachments.messaging.prepare_picked_file(new File([bytes], 'holiday.final.webm', { type: 'video/webm' }), (f) => progress.push(f));
      let binary = '';
      for (const byte of prepared.plainBytes) binary += String.fromCharCode(byte);
      return { mime: prepared.mime, filename: prepared.filename, mp4: btoa(binary), lastProgress: progress.at(-1) ?? null };
    }, clip.toString('base64'));
    const mp4 = Buffer.from(outcome.mp4, 'base64');
    expect(outcome.mime).toBe('video/mp4');
    expect(outcome.filename).toBe('holiday.final.mp4');
    expect(mp4.subarray(4, 8).toString()).toBe('ftyp');
    expect(mp4_codecs(mp4)).toEqual(['avc1', 'Opus']);
    expect(outcome.lastProgress).toBeGreaterThan(0.4);
  });

  it('sends a file the library cannot read as it is', async () => {
    const outcome = await page.evaluate(async () => {
      const prepared = await window.zevAttachments.messaging.prepare_picked_file(new File(['not a video at all'], 'broken.mp4', { type: 'video/mp4' }));
      return [prepared.mime, prepared.filename, prepared.plainBytes.length];
    });
    expect(outcome).toEqual(['video/mp4', 'broken.mp4', 18]);
  });
});
