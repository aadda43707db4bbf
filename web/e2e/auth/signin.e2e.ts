// A new user's road through sign-in, in Debian's Chromium against the real local service:
// invite link, registration, the verification mail, sign-in, sign-out, sign-in again; the
// forgotten password; and the texts of a wrong password and a taken user name.
import { mkdirSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import type { LocalService } from '../support/localService';
import { signIn, startAppService } from '../support/webApp';

const SHOTS = process.env.ZEV_E2E_SHOTS;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

const chromium = useBrowser();
let service: LocalService;

type Mail = { to: string; subject: string; links: string[] };

beforeAll(async () => {
  service = await startAppService({ testMode: true });
});
afterAll(async () => {
  await service?.stop();
});
beforeEach(async () => {
  await service.control('/__test/reset');
});

async function mails_to(email: string): Promise<Mail[]> {
  const res = await fetch(`${service.origin}/__fake/mail?to=${encodeURIComponent(email)}`);
  expect(res.status).toBe(200);
  return ((await res.json()) as { messages: Mail[] }).messages;
}

async function new_page(viewport = { width: 1200, height: 800 }): Promise<Page> {
  const context = await chromium.context({ viewport });
  return context.newPage();
}

const field = (page: Page, name: string) => page.locator(`input[name="${name}"]`);
const message = (page: Page) => page.locator('.welcome-message');

/** After a sign-in the boot overlay waits for the socket login; without one it offers the way out. */
async function leave_boot_overlay(page: Page) {
  await page.locator('main.shell--main').waitFor();
  const enter = page.getByRole('button', { name: 'попробовать войти' });
  const overlay = page.getByTestId('boot-overlay');
  await Promise.race([enter.waitFor({ timeout: 15_000 }), overlay.waitFor({ state: 'detached', timeout: 15_000 })]);
  if (await overlay.isVisible()) await enter.click();
  await overlay.waitFor({ state: 'detached' });
}

describe('a new user with an invite link', () => {
  it('registers, verifies the e-mail, signs in, signs out and signs in again', async () => {
    await service.control('/__test/config', { open_registration: false, require_email_verification: true });
    const seeded = await service.control<{ users: { token: string }[] }>('/__test/seed', {
      users: [{ username: 'inviter', email: 'inviter@example.com', password: 'inviter-pass', admin: true }],
    });
    const invite = await fetch(`${service.origin}/api/me/registration-invites`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${seeded.users[0].token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ comment: 'для Анны' }),
    });
    expect(invite.status).toBe(200);
    const { signup_path } = (await invite.json()) as { signup_path: string };

    const page = await new_page();
    await page.goto(`${service.origin}${signup_path}`);
    await page.getByText('Регистрация по одноразовой ссылке').waitFor();
    expect(new URL(page.url()).pathname).toBe('/');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/welcome-register-invite.png` });

    await field(page, 'reg-email').fill('Anna.K@example.com');
    // The name is suggested from the e-mail until the user types one.
    await expect.poll(() => field(page, 'username').inputValue()).toMatch(/^annak_[0-9a-f]{4}$/);
    await field(page, 'reg-password').fill('first-pass-1');
    await field(page, 'reg-password2').fill('first-pass-1');
    await field(page, 'username').fill('Anna_K');
    await page.getByRole('button', { name: 'Создать аккаунт' }).click();

    await expect.poll(() => message(page).textContent()).toContain('Проверьте почту');
    expect(await message(page).textContent()).toContain('Аккаунт создан. Подтвердите почту по ссылке из письма, затем войдите.');
    expect(await field(page, 'email').inputValue()).toBe('anna.k@example.com');
    expect(await page.getByRole('button', { name: 'Отправить письмо снова' }).isVisible()).toBe(true);

    // The link is spent: a second registration through it is refused by the service.
    const again = await fetch(`${service.origin}/api/register/invite-check?token=${signup_path.split('/').pop()}`);
    expect(await again.json()).toEqual({ ok: false });

    // Before the e-mail is confirmed the service refuses the sign-in.
    await field(page, 'password').fill('first-pass-1');
    await page.getByRole('button', { name: 'Войти', exact: true }).click();
    await expect.poll(() => message(page).textContent()).toBe('Почта не подтверждена. Проверьте письмо и перейдите по ссылке.');

    const [verification] = await mails_to('anna.k@example.com');
    expect(verification.subject).toBe('Подтверждение почты ZEV');
    const link = verification.links[0];
    expect(link).toContain('/verify-email/');
    await page.goto(link);
    await expect.poll(() => message(page).textContent()).toContain('Почта подтверждена');
    expect(await message(page).textContent()).toContain('Теперь войдите в аккаунт.');
    await expect.poll(() => new URL(page.url()).pathname).toBe('/');

    await signIn(page, { email: 'anna.k@example.com', password: 'first-pass-1' });
    await leave_boot_overlay(page);
    expect(await page.evaluate(() => localStorage.getItem('quen_jwt'))).toBeTruthy();
    expect(await page.locator('[data-testid="welcome-screen"]').count()).toBe(0);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/main-shell-wide.png` });
    await page.setViewportSize({ width: 700, height: 800 });
    await page.waitForFunction(() => document.querySelector('[data-screen="app"]')?.getAttribute('data-layout') === 'narrow');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/main-shell-narrow.png` });
    await page.setViewportSize({ width: 1200, height: 800 });

    // A reload keeps the session: record and token enter without a form. The service refuses the
    // socket meanwhile, so the boot overlay stays up and offers its way out.
    await service.control('/__test/ws/refuse', { ms: 120_000 });
    await page.reload();
    await page.locator('main.shell--main').waitFor();

    // Signing out through the overlay's "сбросить сессию" ends the session on this device.
    await page.getByRole('button', { name: 'сбросить сессию' }).click();
    await service.control('/__test/ws/refuse', { ms: 0 });
    await page.getByTestId('welcome-screen').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('quen_jwt'))).toBeNull();

    await signIn(page, { email: 'anna.k@example.com', password: 'first-pass-1' });
    await leave_boot_overlay(page);
    expect(await page.evaluate(() => localStorage.getItem('quen_jwt'))).toBeTruthy();
  });
});

describe('sign-in failures', () => {
  it('shows the wrong-password text, and the password field empties after a later sign-in', async () => {
    await service.control('/__test/seed', { users: [{ username: 'boris', email: 'boris@example.com', password: 'right-pass-1' }] });
    const page = await new_page();
    await page.goto(`${service.origin}/`);
    await page.getByTestId('welcome-screen').waitFor();
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/welcome-login.png` });
    await signIn(page, { email: 'boris@example.com', password: 'wrong-pass-1' });
    await expect.poll(() => message(page).textContent()).toBe('Неверный email или пароль.');
    expect(await page.getByTestId('boot-overlay').count()).toBe(0);

    await field(page, 'password').fill('right-pass-1');
    await page.getByRole('button', { name: 'Войти', exact: true }).click();
    await leave_boot_overlay(page);
    // A server-side expiry brings back the short form, with the e-mail kept and no old password.
    await service.control('/__test/revoke', { username: 'boris' });
    await page.evaluate(() => window.dispatchEvent(new Event('quen-session-unauthorized')));
    await page.evaluate(() => localStorage.removeItem('quen_jwt'));
    await page.reload();
    await page.getByTestId('welcome-screen').waitFor();
    await page.getByText('Локальный профиль сохранён').waitFor();
    await page.getByTestId('boot-overlay').waitFor({ state: 'detached' });
    expect(await field(page, 'email').inputValue()).toBe('boris@example.com');
    expect(await field(page, 'password').inputValue()).toBe('');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/welcome-relogin.png` });
  });

  it('answers a taken user name with its code and a fresh suggestion', async () => {
    await service.control('/__test/seed', { users: [{ username: 'taken_name', email: 'first@example.com', password: 'some-pass-1' }] });
    const page = await new_page();
    await page.goto(`${service.origin}/?auth=register`);
    await page.getByRole('button', { name: 'Создать аккаунт' }).waitFor();
    expect(new URL(page.url()).search).toBe('');
    await page.getByText('Инвайт-код (необязательно)').waitFor();
    await field(page, 'reg-email').fill('second@example.com');
    await field(page, 'reg-password').fill('other-pass-1');
    await field(page, 'reg-password2').fill('other-pass-1');
    await field(page, 'username').fill('Taken_Name');
    await page.getByRole('button', { name: 'Создать аккаунт' }).click();
    await expect.poll(() => message(page).textContent()).toBe('USERNAME_TAKEN');
    await expect.poll(() => field(page, 'username').inputValue()).toMatch(/^second_[0-9a-f]{4}$/);
  });

  it('refuses a short password and mismatched passwords before anything is sent', async () => {
    const page = await new_page();
    await page.goto(`${service.origin}/?auth=signup`);
    await field(page, 'reg-email').fill('carl@example.com');
    await field(page, 'reg-password').fill('short');
    await field(page, 'reg-password2').fill('short');
    await page.getByRole('button', { name: 'Создать аккаунт' }).click();
    await expect.poll(() => message(page).textContent()).toBe('Пароль: минимум 8 символов');
    await field(page, 'reg-password').fill('long-enough-1');
    await page.getByRole('button', { name: 'Создать аккаунт' }).click();
    await expect.poll(() => message(page).textContent()).toBe('Пароли не совпадают');
  });
});

describe('a forgotten password', () => {
  it('is reset through the mailed link, and only the new password works afterwards', async () => {
    await service.control('/__test/seed', { users: [{ username: 'dina', email: 'dina@example.com', password: 'old-pass-12' }] });
    const page = await new_page();
    await page.goto(`${service.origin}/`);
    await page.getByTestId('welcome-screen').waitFor();
    await page.getByRole('tab', { name: 'Вход' }).click();
    await field(page, 'email').fill('nobody@example.com');
    await page.getByRole('button', { name: 'Забыли пароль?' }).click();
    const sameAnswer = 'Если этот email привязан к аккаунту, письмо для сброса уже отправлено.';
    await expect.poll(() => message(page).textContent()).toBe(sameAnswer);
    expect(await mails_to('nobody@example.com')).toEqual([]);

    await field(page, 'email').fill('dina@example.com');
    await page.getByRole('button', { name: 'Забыли пароль?' }).click();
    await expect.poll(async () => (await mails_to('dina@example.com')).length).toBe(1);
    expect(await message(page).textContent()).toBe(sameAnswer);
    const [reset] = await mails_to('dina@example.com');
    expect(reset.subject).toBe('Сброс пароля ZEV');
    const link = new URL(reset.links[0]);
    expect(link.pathname).toBe('/reset-password');

    await page.goto(link.href);
    await page.getByText('Сброс пароля').waitFor();
    await page.locator('input[name="new-password"]').fill('seven77');
    await page.locator('input[name="new-password2"]').fill('seven77');
    await page.getByRole('button', { name: 'Задать новый пароль' }).click();
    await expect.poll(() => page.locator('.reset-password-page__error').textContent()).toBe('Пароль не короче 8 символов.');
    await page.locator('input[name="new-password"]').fill('new-pass-123');
    await page.locator('input[name="new-password2"]').fill('new-pass-123');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/reset-password.png` });
    await page.getByRole('button', { name: 'Задать новый пароль' }).click();
    await page.getByText('Пароль обновлён. Войдите с новым паролем.').waitFor();

    // The link works once.
    const reuse = await fetch(`${service.origin}/api/password-reset/confirm`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token: link.searchParams.get('token'), new_password: 'third-pass-1' }),
    });
    expect(reuse.status).toBe(400);
    expect(await reuse.json()).toEqual({ error: 'INVALID_TOKEN' });

    await page.getByRole('button', { name: 'На главную' }).click();
    await page.getByTestId('welcome-screen').waitFor();
    await signIn(page, { email: 'dina@example.com', password: 'old-pass-12' });
    await expect.poll(() => message(page).textContent()).toBe('Неверный email или пароль.');
    await field(page, 'password').fill('new-pass-123');
    await page.getByRole('button', { name: 'Войти', exact: true }).click();
    await leave_boot_overlay(page);
  });

  it('says so when the link carries no token', async () => {
    const page = await new_page();
    await page.goto(`${service.origin}/reset-password`);
    await page.getByText('В ссылке нет токена. Запросите новое письмо.').waitFor();
  });
});
