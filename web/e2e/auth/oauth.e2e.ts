// Sign-in through the fake provider of the local service, in Debian's Chromium: sign-up and
// sign-in with each provider, the failures that must end without a session, the browser side of
// a desktop hand-off, and the OAuth test page.
import { mkdirSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { startAppService } from '../support/webApp';

const SHOTS = process.env.ZEV_E2E_SHOTS;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

const chromium = useBrowser();
let service: LocalService;

beforeAll(async () => {
  service = await startAppService({ testMode: true }, 'test.html');
});
afterAll(async () => {
  await service?.stop();
});
beforeEach(async () => {
  await service.control('/__test/reset');
});

const PROVIDER_LABEL = { google: 'Продолжить через Google', yandex: 'Продолжить через Яндекс ID' } as const;
type ProviderId = keyof typeof PROVIDER_LABEL;

async function welcome(viewport = { width: 1200, height: 800 }): Promise<Page> {
  const context = await chromium.context({ viewport });
  const page = await context.newPage();
  await page.goto(`${service.origin}/`);
  await page.getByTestId('welcome-screen').waitFor();
  return page;
}

const message = (page: Page) => page.locator('.welcome-message');
const session_token = (page: Page) => page.evaluate(() => localStorage.getItem('quen_jwt'));
const token_subject = (token: string) => JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString()).sub as string;

/** On the provider's consent page: signs in as `email`, or refuses. */
async function consent(page: Page, provider: ProviderId, email: string | null, name = 'Тест Тестов') {
  await page.waitForURL(new RegExp(`/__fake/oauth/${provider}/authorize\\?`));
  if (email === null) {
    await page.getByRole('button', { name: 'Отказать' }).click();
    return;
  }
  await page.locator('input[name="email"]').fill(email);
  await page.locator('input[name="name"]').fill(name);
  await page.getByRole('button', { name: 'Разрешить' }).click();
}

async function signed_in_token(page: Page): Promise<string> {
  await page.locator('main.shell--main').waitFor();
  await expect.poll(() => session_token(page)).toBeTruthy();
  return (await session_token(page))!;
}

describe('sign-up and sign-in with each provider', () => {
  it.each(['google', 'yandex'] as const)('%s: a new person gets an account, and the same person signs in to it again', async (provider) => {
    const page = await welcome();
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/oauth-welcome-${provider}.png` });
    await page.getByRole('button', { name: PROVIDER_LABEL[provider] }).click();
    await consent(page, provider, `new.${provider}@example.com`);
    const first = await signed_in_token(page);
    // The provider's parameters are gone from the address.
    expect(new URL(page.url()).search).toBe('');

    const again = await welcome();
    await again.getByRole('button', { name: PROVIDER_LABEL[provider] }).click();
    await consent(again, provider, `new.${provider}@example.com`);
    const second = await signed_in_token(again);
    expect(second).not.toBe(first);
    expect(token_subject(second)).toBe(token_subject(first));
  });

  it('links a provider to the account that already has its e-mail', async () => {
    const seeded = await service.control<{ users: { user_id: string }[] }>('/__test/seed', {
      users: [{ username: 'ann', email: 'ann@example.com', password: 'ann-pass-123' }],
    });
    const page = await welcome();
    await page.getByRole('button', { name: PROVIDER_LABEL.google }).click();
    await consent(page, 'google', 'Ann@Example.com');
    expect(token_subject(await signed_in_token(page))).toBe(seeded.users[0].user_id);
  });
});

describe('failures end with their text and no session', () => {
  it('a refused consent', async () => {
    const page = await welcome();
    await page.getByRole('button', { name: PROVIDER_LABEL.yandex }).click();
    await consent(page, 'yandex', null);
    await expect.poll(() => message(page).textContent()).toBe('Провайдер вернул ошибку: access_denied — Пользователь отказал в доступе');
    expect(await session_token(page)).toBeNull();
    expect(new URL(page.url()).search).toBe('');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/oauth-denied.png` });
  });

  it('a state that is not the one the flow stored', async () => {
    const page = await welcome();
    await page.getByRole('button', { name: PROVIDER_LABEL.google }).click();
    await page.waitForURL(/\/__fake\/oauth\/google\/authorize/);
    await page.goto(`${service.origin}/?code=anything&state=forged`);
    await expect.poll(() => message(page).textContent()).toBe('OAuth state mismatch. Запустите вход снова.');
    expect(await session_token(page)).toBeNull();
  });

  it('a wrong verifier: the service refuses the code', async () => {
    const page = await welcome();
    await page.getByRole('button', { name: PROVIDER_LABEL.google }).click();
    await page.waitForURL(/\/__fake\/oauth\/google\/authorize/);
    // The provider page shares the app's origin here, so the test can swap the stored verifier.
    await page.evaluate(() => {
      const pending = JSON.parse(sessionStorage.getItem('quen-oauth:pending')!);
      pending.codeVerifier = 'x'.repeat(43);
      sessionStorage.setItem('quen-oauth:pending', JSON.stringify(pending));
    });
    await consent(page, 'google', 'vera@example.com');
    await expect.poll(() => message(page).textContent()).toBe('INVALID_GRANT');
    expect(await session_token(page)).toBeNull();
  });

  it('a code used a second time', async () => {
    const page = await welcome();
    await page.getByRole('button', { name: PROVIDER_LABEL.google }).click();
    await page.waitForURL(/\/__fake\/oauth\/google\/authorize/);
    const pending = await page.evaluate(() => sessionStorage.getItem('quen-oauth:pending'));
    const callback = page.waitForRequest((req) => new URL(req.url()).searchParams.has('code'));
    await consent(page, 'google', 'twice@example.com');
    const callbackUrl = (await callback).url();
    await signed_in_token(page);

    // Back on the welcome screen with the same pending record, the same callback comes again.
    const replay = await welcome();
    await replay.evaluate((record) => sessionStorage.setItem('quen-oauth:pending', record!), pending);
    await replay.goto(callbackUrl);
    await expect.poll(() => message(replay).textContent()).toBe('INVALID_GRANT');
    expect(await session_token(replay)).toBeNull();
  });

  it('a callback in a fresh tab, and markup in the provider error', async () => {
    const page = await welcome();
    await page.goto(`${service.origin}/?code=c&state=s`);
    await expect.poll(() => message(page).textContent()).toBe('Потеряна OAuth-сессия. Запустите вход снова.');
    const hostile = '<img src=x onerror="window.__owned=1">';
    await page.goto(`${service.origin}/?error=${encodeURIComponent(hostile)}&error_description=${encodeURIComponent('javascript:alert(1)')}`);
    await expect.poll(() => message(page).textContent()).toBe(`Провайдер вернул ошибку: ${hostile} — javascript:alert(1)`);
    expect(await page.evaluate(() => (window as unknown as { __owned?: number }).__owned)).toBeUndefined();
    expect(await page.locator('.welcome-message img, .welcome-message a').count()).toBe(0);
  });
});

type Handoff = { id: string; secret: string; expires_at: string };

async function start_handoff(): Promise<Handoff> {
  const res = await fetch(`${service.origin}/api/oauth/desktop-handoff/start`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: '{}',
  });
  expect(res.status).toBe(200);
  return (await res.json()) as Handoff;
}

async function consume(handoff: Handoff): Promise<{ status: number; body: Record<string, unknown> }> {
  const res = await fetch(`${service.origin}/api/oauth/desktop-handoff/consume`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ id: handoff.id, secret: handoff.secret }),
  });
  return { status: res.status, body: (await res.json()) as Record<string, unknown> };
}

/** The browser side of a hand-off up to the confirmation question. */
async function browser_side(handoff: Handoff, viewport?: { width: number; height: number }): Promise<Page> {
  const context = await chromium.context({ viewport: viewport ?? { width: 1200, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${service.origin}/?desktopOAuth=google&desktopHandoff=${encodeURIComponent(handoff.id)}`);
  await consent(page, 'google', 'desk@example.com');
  return page;
}

describe('the browser side of a desktop hand-off', () => {
  it('hands the session over only after "Подтвердить", once', async () => {
    const handoff = await start_handoff();
    const page = await browser_side(handoff);
    const dialog = page.getByRole('alertdialog');
    await dialog.waitFor();
    expect((await consume(handoff)).status).toBe(202);
    if (SHOTS) {
      await page.screenshot({ path: `${SHOTS}/handoff-confirm-wide.png` });
      await page.setViewportSize({ width: 400, height: 800 });
      await page.screenshot({ path: `${SHOTS}/handoff-confirm-narrow.png` });
    }
    await page.getByRole('button', { name: 'Подтвердить' }).click();
    const browserToken = await signed_in_token(page);
    const taken = await consume(handoff);
    expect(taken.status).toBe(200);
    expect(taken.body).toMatchObject({ email: 'desk@example.com', created: true });
    expect(taken.body.access_token).not.toBe(browserToken);
    expect(token_subject(String(taken.body.access_token))).toBe(token_subject(browserToken));
    // Consumed once: the second poll gets nothing.
    const twice = await consume(handoff);
    expect(twice.status).toBe(404);
    expect(twice.body.access_token).toBeUndefined();
  });

  it('hands nothing over on "Отмена", and still signs the browser in', async () => {
    const handoff = await start_handoff();
    const page = await browser_side(handoff);
    await page.getByRole('button', { name: 'Отмена' }).click();
    await signed_in_token(page);
    expect((await consume(handoff)).status).toBe(202);
  });

  it('gives no token for a hand-off completed after its five minutes', async () => {
    const handoff = await start_handoff();
    const page = await browser_side(handoff);
    await page.getByRole('alertdialog').waitFor();
    await service.control('/__test/clock', { offset_ms: 5 * 60_000 + 1_000 });
    await page.getByRole('button', { name: 'Подтвердить' }).click();
    await expect.poll(() => message(page).textContent()).toBe('HANDOFF_EXPIRED');
    expect(await session_token(page)).toBeNull();
    const late = await consume(handoff);
    expect(late.status).toBe(410);
    expect(late.body.access_token).toBeUndefined();
  });

  it('shows the code of a hostile hand-off id as text and completes nothing', async () => {
    const handoff = { id: '"><img src=x onerror="window.__owned=1">', secret: 'x', expires_at: '' };
    const page = await browser_side(handoff);
    const dialog = page.getByRole('alertdialog');
    await dialog.waitFor();
    expect(await dialog.textContent()).toMatch(/показывает код [0-9A-F]{6}\./);
    await page.getByRole('button', { name: 'Подтвердить' }).click();
    await expect.poll(() => message(page).textContent()).toBe('NOT_FOUND');
    expect(await page.evaluate(() => (window as unknown as { __owned?: number }).__owned)).toBeUndefined();
  });
});

describe('the OAuth test page', () => {
  it('runs the flow, shows the result without tokens and opens the app signed in', async () => {
    const context = await chromium.context({ viewport: { width: 1200, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${service.origin}/test`);
    // The page opens "/" 350 ms after success; the app's document is held back until the result
    // has been read, since a loaded machine may not read it within those 350 ms.
    let release!: () => void;
    const resultRead = new Promise<void>((resolve) => (release = resolve));
    await page.route(`${service.origin}/`, async (route) => {
      await resultRead;
      await route.continue();
    });
    await page.getByRole('button', { name: /Войти через Яндекс/ }).click();
    await consent(page, 'yandex', 'tester@example.com', 'Тестер');
    // Read in the page itself: locators would wait for the held navigation to finish.
    await expect.poll(() => page.evaluate(() => document.querySelector('.oauth-test__pill')?.getAttribute('data-stage')), { timeout: 30_000 }).toBe('signed_in');
    const rows = Object.fromEntries(
      await page.evaluate(() => [...document.querySelectorAll('.oauth-test__row')].map((el) => [el.getAttribute('data-field'), el.querySelector('dd')!.textContent])),
    );
    expect(rows).toMatchObject({ provider: 'yandex', access_token: '(получен)', token_type: 'Bearer', expires_in: '3600', refresh_token: '—', id_token: '(получен)', quen_token: '(получен)' });
    expect(JSON.parse(rows.profile)).toMatchObject({ email: 'tester@example.com', name: 'Тестер', email_verified: true });
    // No token value reaches the page's text.
    const [text, serviceToken] = await page.evaluate(() => [document.body.innerText, localStorage.getItem('quen_jwt')!]);
    expect(serviceToken).toBeTruthy();
    expect(text).not.toContain(serviceToken);
    expect(text.match(/[A-Za-z0-9_-]{40,}/g)).toBeNull();
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/oauth-test-signed-in.png`, fullPage: true });
    release();
    await page.waitForURL(`${service.origin}/`);
    await signed_in_token(page);
  });

  it('refuses a callback without its pending record and leaves the address at "/test"', async () => {
    const context = await chromium.context({ viewport: { width: 400, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${service.origin}/test?code=abc&state=def`);
    await page.locator('.oauth-test__error').waitFor();
    expect(await page.locator('.oauth-test__error').textContent()).toBe('Потеряна сессия флоу (pending state отсутствует). Запусти вход заново.');
    expect(new URL(page.url()).pathname + new URL(page.url()).search).toBe('/test');
    expect(await session_token(page)).toBeNull();
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/oauth-test-failed-narrow.png` });
  });
});
