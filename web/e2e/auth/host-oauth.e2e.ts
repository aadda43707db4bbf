// Sign-in with a provider from inside the real desktop host: the host opens the hand-off in the
// system browser (a fake xdg-open records the URL, and a Chromium page stands in for the browser),
// the person confirms with the code the host shows, and the host signs in. Also the legal pages
// and site files through the host's asset fall-back, and a legal link leaving for the public site.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { useBrowser } from '../support/browser';
import { createFakeOpener, type FakeOpener } from '../support/fakeOpener';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import type { LocalService } from '../support/localService';
import { startAppService, web_dist } from '../support/webApp';
import { LEGAL_PAGES } from '../site/legalPages';

const settings = loadBuildSettings();
const apiOrigin = settings.api_origin.replace(/\/+$/, '');
const publicOrigin = settings.public_web_origin.replace(/\/+$/, '');
const webDist = web_dist();
const SHOTS = process.env.ZEV_E2E_SHOTS;
const hasHost = existsSync(host_binary());

const chromium = useBrowser();
let service: LocalService | null = null;
let host: HostHandle | null = null;
let opener: FakeOpener | null = null;

beforeAll(async () => {
  if (!hasHost) return;
  service = await startAppService({ testMode: true, port: Number(new URL(apiOrigin).port) }, 'terms.html');
  await service.control('/__test/reset');
  opener = createFakeOpener();
  host = await launchHost({ pathPrepend: [opener.bin] });
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
  opener?.remove();
});

describe.skipIf(!hasHost)('provider sign-in from the desktop host', () => {
  it('hands the sign-in to the browser and signs in with the code both show', async () => {
    const page = host!.page;
    await page.waitFor(() => document.querySelector('[data-testid="welcome-screen"]') !== null, { timeoutMs: 30_000 });
    const labels = await page.evaluate(() => [...document.querySelectorAll('.welcome-oauth__button')].map((b) => b.textContent));
    expect(labels).toEqual(['Открыть Google в браузере', 'Открыть Яндекс ID в браузере']);
    await page.evaluate(() => (document.querySelector('.welcome-oauth__button') as HTMLButtonElement).click());

    const url = await opener!.waitFor((u) => u.startsWith(`${apiOrigin}/?desktopOAuth=google&desktopHandoff=`));
    const hostLine = await page.waitFor(() => document.querySelector('.welcome-message--status')?.textContent || null, { timeoutMs: 10_000 });
    const code = /^Код подтверждения: ([0-9A-F]{6})$/.exec(String(hostLine))?.[1];
    expect(code).toBeTruthy();
    if (SHOTS) writeFileSync(`${SHOTS}/host-handoff-code.png`, await page.screenshot());

    // The system browser, played by Chromium, at the URL the host asked to open.
    const context = await chromium.context({ viewport: { width: 1200, height: 800 } });
    const tab = await context.newPage();
    await tab.goto(url);
    await tab.waitForURL(/\/__fake\/oauth\/google\/authorize\?/);
    await tab.locator('input[name="email"]').fill('desktop.user@example.com');
    await tab.getByRole('button', { name: 'Разрешить' }).click();
    const dialog = tab.getByRole('alertdialog');
    await dialog.waitFor();
    expect(await dialog.textContent()).toContain(`показывает код ${code}.`);
    await tab.getByRole('button', { name: 'Подтвердить' }).click();

    const outcome = await page.waitFor(
      () => (document.querySelector('main.shell--main') !== null ? 'signed in' : document.querySelector('.welcome-message--error')?.textContent || null),
      { timeoutMs: 30_000 },
    );
    expect(outcome).toBe('signed in');
    const hostToken = await page.evaluate(() => localStorage.getItem('quen_jwt'));
    const browserToken = await tab.evaluate(() => localStorage.getItem('quen_jwt'));
    expect(hostToken).toBeTruthy();
    expect(hostToken).not.toBe(browserToken);
    const check = await fetch(`${service!.origin}/api/me/capabilities`, { headers: { Authorization: `Bearer ${hostToken}` } });
    expect(check.status).toBe(200);
    await context.close();
  });
});

describe.skipIf(!hasHost)('legal pages and site files in the host', () => {
  it.each([...LEGAL_PAGES, ['/terms/', LEGAL_PAGES[0][1]], ['/test', 'Пелмар — Test OAuth']])('the asset fall-back answers %s with its page', async (path, title) => {
    const html = await host!.page.evaluate((p: string) => fetch(p).then((r) => r.text()), path);
    expect(html).toContain(`<title>${title}</title>`);
  });

  it.each(['/robots.txt', '/sitemap.xml'])('%s comes out as built', async (path) => {
    const text = await host!.page.evaluate((p: string) => fetch(p).then((r) => r.text()), path);
    expect(text).toBe(readFileSync(join(webDist, path), 'utf8'));
  });

  it('opens a legal link of the welcome screen on the public site in the system browser', async () => {
    await host!.page.evaluate(() => localStorage.clear());
    await host!.page.evaluate(() => location.reload());
    await host!.page.waitFor(() => document.querySelector('.welcome-card__legal a[href="/privacy"]') !== null, { timeoutMs: 30_000 });
    await host!.page.evaluate(() => (document.querySelector('.welcome-card__legal a[href="/privacy"]') as HTMLAnchorElement).click());
    expect(await opener!.waitFor((u) => u === `${publicOrigin}/privacy`)).toBe(`${publicOrigin}/privacy`);
  });
});
