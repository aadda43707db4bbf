// The web application inside the real desktop host: it boots on the host's local origin,
// recognises the host (its downloads go through the host's opener, not a browser tab) and talks
// to the fixed API origin rather than to its own page origin.
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { host_binary, launchHost, LOCAL_ORIGIN, type HostHandle } from '../support/host';

const settings = loadBuildSettings();
const fixedApiOrigin = settings.api_origin.replace(/\/+$/, '');
const publicOrigin = settings.public_web_origin.replace(/\/+$/, '');

let host: HostHandle;
let fakeBin: string;
const requests: string[] = [];
const openedLog = () => join(fakeBin, 'opened.log');

const hasHost = existsSync(host_binary());

beforeAll(async () => {
  if (!hasHost) return;
  // The system URL handler, replaced by one that only writes down what it was asked to open.
  fakeBin = mkdtempSync(join(tmpdir(), 'zev-shell-host-'));
  const script = join(fakeBin, 'xdg-open');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog()}'\n`);
  chmodSync(script, 0o755);
  host = await launchHost({ pathPrepend: [fakeBin] });
  host.page.on('Network.requestWillBeSent', (params) => {
    const request = params.request as { url?: string } | undefined;
    if (request?.url) requests.push(request.url);
  });
  await host.page.send('Network.enable');
}, 90_000);

afterAll(async () => {
  await host?.stop();
  if (fakeBin) rmSync(fakeBin, { recursive: true, force: true });
});

const appScreen = () => document.querySelector('[data-screen]') !== null;

describe.skipIf(!hasHost)('inside the desktop host', () => {
  it('boots on the local origin in the stored theme', async () => {
    await host.page.waitFor(appScreen, { timeoutMs: 20_000 });
    const state = await host.page.evaluate(() => ({
      origin: location.origin,
      path: location.pathname,
      bridge: typeof (window as unknown as { __ZEV_HOST__?: unknown }).__ZEV_HOST__,
      theme: document.documentElement.getAttribute('data-theme'),
      splash: document.querySelector('[data-testid="boot-splash"]') !== null,
    }));
    expect(state).toEqual({ origin: LOCAL_ORIGIN, path: '/index.html', bridge: 'object', theme: 'basalt', splash: false });
    if (process.env.ZEV_E2E_SHOTS) writeFileSync(join(process.env.ZEV_E2E_SHOTS, 'host-boot.png'), await host.page.screenshot());
  });

  it('plays its interface sounds and draws its fonts from the embedded build', async () => {
    const sound = await host.page.evaluate(
      () =>
        new Promise<string>((done) => {
          const audio = new Audio('/sounds/Notification.m4a');
          audio.addEventListener('loadedmetadata', () => done(audio.duration > 0.1 && audio.duration < 2 ? 'decoded' : 'odd length'));
          audio.addEventListener('error', () => done(`error ${audio.error?.code}`));
        }),
    );
    expect(sound).toBe('decoded');
    await host.page.waitFor(() => document.fonts.check('16px Onest', 'Привет'), { timeoutMs: 10_000 });
  });

  it('sends its API traffic to the fixed origin, never to the local origin', async () => {
    requests.length = 0;
    await host.page.send('Page.reload');
    await host.page.waitFor(appScreen, { timeoutMs: 20_000 });
    const toApi = () => requests.some((url) => url.startsWith(`${fixedApiOrigin}/`));
    // Signed out, the client may stay quiet at start; signing in always asks the service.
    if (!(await wait_until(toApi, 3_000))) {
      await host.page.waitFor(() => document.querySelector('input[name="email"]') !== null, { timeoutMs: 10_000 });
      await host.page.evaluate(() => {
        const set = (name: string, value: string) => {
          const input = document.querySelector<HTMLInputElement>(`input[name="${name}"]`)!;
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
          input.dispatchEvent(new Event('input', { bubbles: true }));
        };
        set('email', 'nobody@example.test');
        set('password', 'not-a-real-password');
        input_form()?.requestSubmit();
        function input_form() {
          return document.querySelector<HTMLInputElement>('input[name="email"]')!.form;
        }
      });
    }
    expect(await wait_until(toApi, 10_000)).toBe(true);
    expect(requests.filter((url) => url.startsWith(`${LOCAL_ORIGIN}/api/`))).toEqual([]);
  });

  it('opens the client downloads through the host, not in a page of its own', async () => {
    await host.page.evaluate(() => location.assign('/loading/update'));
    await host.page.waitFor(() => document.querySelector('.welcome-card') !== null, { timeoutMs: 20_000 });
    expect(await host.page.evaluate(() => location.href)).toBe(`${LOCAL_ORIGIN}/loading/update`);
    await host.page.evaluate(() => {
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Скачать для Android');
      button!.click();
    });
    const opened = await wait_until(() => existsSync(openedLog()) && readFileSync(openedLog(), 'utf8').trim() !== '', 10_000);
    expect(opened).toBe(true);
    expect(readFileSync(openedLog(), 'utf8').trim()).toBe(`${publicOrigin}/static/android/zev-latest.apk`);
    // No second window of the web view was opened for it.
    expect((await host.windows()).filter((w) => w.title !== '').length).toBe(1);
  });
});

async function wait_until(condition: () => boolean, timeoutMs: number): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (condition()) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return condition();
}
