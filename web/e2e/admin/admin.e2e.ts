// The administrator console and the release page in Debian's Chromium against the local
// service: an administrator uses each section; a non-administrator and a wrong credential are
// refused and change nothing; wrong credentials are throttled; the release page uploads a
// package whose changelog reaches the chosen users, and the package is only ever a download.
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { useBrowser } from '../support/browser';
import { startLocalService, type LocalService } from '../support/localService';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const webDist = process.env.ZEV_WEB_DIST || join(repoRoot, 'web', 'dist');
const SHOTS = process.env.ZEV_E2E_SHOTS;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

const NEWS_CHANNEL = '00000000-0000-4000-8000-000000000001';
const AI_BOT = '00000000-0000-4000-8000-000000000002';
const SECRET = randomBytes(24).toString('base64url');

type Seeded = { users: { user_id: string; token: string }[] };
type User = { id: string; token: string };

const chromium = useBrowser();
let service: LocalService;
let settingsDir: string;
let root: User;
let anna: User;
let boris: User;

async function api<T = Record<string, unknown>>(path: string, token: string | null, init: RequestInit = {}): Promise<{ status: number; body: T }> {
  const headers = new Headers(init.headers);
  if (token !== null) headers.set('Authorization', `Bearer ${token}`);
  const res = await fetch(`${service.origin}${path}`, { ...init, headers });
  const text = await res.text();
  return { status: res.status, body: (text ? JSON.parse(text) : {}) as T };
}

/** The texts the user received from `peer`, newest first. */
async function texts_from(user: User, peer: string): Promise<string[]> {
  const { body } = await api<{ messages: { body: string }[] }>(`/api/messages/${peer}`, user.token);
  return body.messages.map((m) => (JSON.parse(m.body) as { body: string }).body);
}

async function admin_names(): Promise<string[]> {
  const { body } = await api<{ admins: { username: string }[] }>('/api/admin/admins', root.token);
  return body.admins.map((a) => a.username);
}

async function console_page(context: BrowserContext, token: string | null): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${service.origin}/loading`);
  await page.evaluate((t) => (t ? localStorage.setItem('quen_jwt', t) : localStorage.removeItem('quen_jwt')), token);
  await page.goto(`${service.origin}/admin`);
  await page.locator('[data-testid="admin-page"]:not([data-access="checking"])').waitFor();
  return page;
}

const idle = (page: Page) => page.locator('[data-testid="admin-page"][data-busy="false"]').waitFor();

beforeAll(async () => {
  if (!existsSync(join(webDist, 'admin-android-release.html'))) throw new Error(`no web build with the release page at ${webDist}`);
  settingsDir = mkdtempSync(join(tmpdir(), 'zev-admin-'));
  writeFileSync(join(settingsDir, 'admin.secret'), `${SECRET}\n`, { mode: 0o600 });
  writeFileSync(
    join(settingsDir, 'settings.json'),
    JSON.stringify({ admin_secret_file: join(settingsDir, 'admin.secret'), admin_usernames: ['root_admin'] }),
  );
  service = await startLocalService({ testMode: true, args: ['--web', webDist, '--settings', join(settingsDir, 'settings.json')] });
  const seeded = await service.control<Seeded>('/__test/seed', {
    users: ['root_admin', 'anna', 'boris'].map((username) => ({ username, email: `${username}@example.test` })),
  });
  [root, anna, boris] = seeded.users.map((u) => ({ id: u.user_id, token: u.token }));
}, 120_000);
afterAll(async () => {
  await service?.stop();
  if (settingsDir) rmSync(settingsDir, { recursive: true, force: true });
});

describe('administrator console', () => {
  it('an administrator signed in uses each section', async () => {
    const context = await chromium.context({ viewport: { width: 1200, height: 800 } });
    const page = await console_page(context, root.token);
    await page.getByText('Вошли как @root_admin. Сессия из мессенджера.').waitFor();
    const overview = page.getByTestId('admin-overview');
    await overview.getByText('Люди (не боты)').waitFor();
    expect(await overview.locator('.admin-page__tile', { hasText: 'Люди (не боты)' }).locator('.admin-page__tile-value').textContent()).toBe('3');
    expect(await page.getByTestId('admin-users-line').textContent()).toBe('7 всего · стр. 1/1');
    expect(await page.locator('.admin-page__table tbody tr').count()).toBe(7);
    expect(await page.getByRole('button', { name: 'Назад' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Вперёд' }).isDisabled()).toBe(true);
    await idle(page);

    // News: first a test to one user (typed with capitals and blanks), then to everyone.
    const news = page.getByTestId('admin-news');
    await news.getByPlaceholder('Текст новости или ченджлога…').fill('Тестовая <b>новость</b>');
    await news.getByPlaceholder('username').fill('  ANNA ');
    await news.getByRole('button', { name: 'Тест' }).click();
    expect(await news.getByTestId('admin-news-result').textContent()).toBe('Тест отправлен @anna');
    expect(await texts_from(anna, NEWS_CHANNEL)).toEqual(['Тестовая <b>новость</b>']);
    expect(await texts_from(boris, NEWS_CHANNEL)).toEqual([]);
    await news.getByPlaceholder('Текст новости или ченджлога…').fill('Версия 5');
    await news.getByRole('button', { name: 'Разослать всем' }).click();
    await news.getByText('Разослано: 3 пользователей').waitFor();
    expect(await news.getByPlaceholder('Текст новости или ченджлога…').inputValue()).toBe('');
    expect(await texts_from(boris, NEWS_CHANNEL)).toEqual(['Версия 5']);

    // Administrators: grant and revoke.
    const admins = page.getByTestId('admin-admins');
    await admins.getByText('@root_admin').waitFor();
    await admins.getByPlaceholder('username').fill(' boris ');
    await admins.getByRole('button', { name: 'Выдать права' }).click();
    await admins.getByText('Права выданы @boris').waitFor();
    await admins.locator('li', { hasText: '@boris' }).waitFor();
    expect(await admin_names()).toEqual(['boris', 'root_admin']);
    await admins.locator('li', { hasText: '@boris' }).getByRole('button', { name: 'Отозвать' }).click();
    await admins.getByText('Права отозваны у @boris').waitFor();
    expect(await admin_names()).toEqual(['root_admin']);

    // A direct message as the AI bot.
    const aiDm = page.getByTestId('admin-ai-dm');
    await aiDm.getByPlaceholder('username (без @)').fill('Boris');
    await aiDm.locator('textarea').fill('Привет от Вирт');
    await aiDm.getByRole('button', { name: 'Отправить' }).click();
    await expect.poll(() => aiDm.getByTestId('admin-ai-dm-result').textContent()).toMatch(/^Отправлено @boris: id [0-9a-f-]{36}$/);
    expect(await texts_from(boris, AI_BOT)).toEqual(['Привет от Вирт']);

    // Premium credits: 0 keeps the button disabled.
    const credits = page.getByTestId('admin-credits');
    await credits.getByPlaceholder('username (без @)').fill('anna');
    await credits.getByPlaceholder('100').fill('0');
    expect(await credits.getByRole('button', { name: 'Начислить' }).isDisabled()).toBe(true);
    await credits.getByPlaceholder('100').fill('25');
    await credits.getByRole('button', { name: 'Начислить' }).click();
    await credits.getByText('@anna: +25 премиум-кредитов, баланс 25').waitFor();

    // A registration link, which the overview then counts as pending.
    const invite = page.getByTestId('admin-invite');
    await invite.getByPlaceholder('Комментарий (опционально)').fill('  для команды ');
    await invite.getByRole('button', { name: 'Создать инвайт' }).click();
    await expect.poll(() => invite.getByTestId('admin-invite-result').textContent()).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/signup\/[A-Za-z0-9_-]+$/);
    const pending = overview.locator('.admin-page__tile', { hasText: 'Инвайтов в ожидании' }).locator('.admin-page__tile-value');
    await expect.poll(() => pending.textContent()).toBe('1');
    expect(await page.getByTestId('admin-error').count()).toBe(0);

    if (SHOTS) {
      for (const [scheme, width] of [['dark', 1200], ['light', 1200], ['dark', 400], ['light', 400]] as const) {
        await page.emulateMedia({ colorScheme: scheme });
        await page.setViewportSize({ width, height: 800 });
        await page.screenshot({ path: `${SHOTS}/admin-console-${scheme}-${width}.png` });
      }
    }
    await context.close();
  });

  it("a non-administrator's token and a wrong credential are refused and change nothing", async () => {
    const forged = await api('/api/admin/admins/grant', anna.token, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: 'anna' }),
    });
    expect(forged).toMatchObject({ status: 403, body: { error: 'FORBIDDEN' } });

    const context = await chromium.context({ viewport: { width: 1200, height: 800 } });
    const page = await console_page(context, anna.token);
    expect(await page.getByTestId('admin-page').getAttribute('data-access')).toBe('not_admin');
    expect(await page.getByTestId('admin-not-admin').textContent()).toBe('Аккаунт @? не является администратором.');
    expect(await page.getByRole('button', { name: 'Войти' }).isDisabled()).toBe(true);
    await page.locator('#admin-credential').fill('not-the-credential');
    await expect.poll(() => page.getByTestId('admin-error').textContent()).toBe('INVALID_TOKEN');
    await idle(page);
    expect(await page.getByTestId('admin-overview').count()).toBe(0);
    expect(await page.getByTestId('admin-users').count()).toBe(0);
    await page.getByRole('button', { name: 'Сбросить' }).click();
    expect(await page.locator('#admin-credential').inputValue()).toBe('');
    expect(await page.getByTestId('admin-news').count()).toBe(0);
    expect(await admin_names()).toEqual(['root_admin']);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/admin-console-refused.png` });
    await context.close();

    // Without a session the console offers only the emergency entry, and the right one works.
    const fresh = await chromium.context({ viewport: { width: 400, height: 800 } });
    const emergency = await console_page(fresh, null);
    expect(await emergency.getByTestId('admin-page').getAttribute('data-access')).toBe('no_jwt');
    await emergency.locator('#admin-credential').fill(SECRET);
    await emergency.getByTestId('admin-overview').waitFor();
    await fresh.close();
  });
});

describe('release page', () => {
  it('an upload without the credential stores nothing', async () => {
    const form = new FormData();
    form.append('changelog', 'Версия 6');
    form.append('apk', new Blob(['PK']), 'zev.apk');
    const res = await fetch(`${service.origin}/api/admin/service-apk-upload`, { method: 'POST', body: form });
    expect(res.status).toBe(401);
    expect((await fetch(`${service.origin}/static/android/zev-latest.apk`)).status).toBe(404);
    expect(await texts_from(anna, NEWS_CHANNEL)).toHaveLength(2);
  });

  it('uploads a package whose changelog reaches the chosen users; the file is only a download', async () => {
    const context = await chromium.context({ viewport: { width: 1200, height: 800 } });
    const page = await context.newPage();
    const violations: string[] = [];
    page.on('console', (message) => /Content Security Policy/i.test(message.text()) && violations.push(message.text()));
    await page.goto(`${service.origin}/admin-android-release.html`);
    expect(await page.title()).toBe('ZEV — рассылка Android');
    await page.locator('#pagePass').fill(SECRET);
    await page.getByRole('button', { name: 'Войти' }).click();
    await page.locator('#changelog').waitFor();

    // Validation stops before any request.
    await page.locator('#changelog').fill('   ');
    await page.getByRole('button', { name: 'Отправить' }).click();
    expect(await page.locator('#error').textContent()).toBe('Укажите ченджлог.');

    const html = '<!doctype html><script>document.title = "ran"</script>';
    await page.locator('#changelog').fill('  Версия 6: исправления  ');
    await page.locator('#apk').setInputFiles({ name: 'zev.html', mimeType: 'text/html', buffer: Buffer.from(html) });
    await page.locator('#broadcastAudience').selectOption('all');
    await page.locator('#toIds').fill(JSON.stringify([boris.id]));
    await page.getByRole('button', { name: 'Отправить' }).click();
    await page.locator('#output:not([hidden])').waitFor();
    const shown = JSON.parse((await page.locator('#output').textContent()) ?? '') as { notified: number; errors: number };
    expect(shown).toMatchObject({ notified: 1, errors: 0 });
    expect(await page.locator('#error').isHidden()).toBe(true);
    expect(await page.getByRole('button', { name: 'Отправить' }).isEnabled()).toBe(true);
    expect((await texts_from(boris, NEWS_CHANNEL))[0]).toBe('Версия 6: исправления');
    expect(await texts_from(anna, NEWS_CHANNEL)).not.toContain('Версия 6: исправления');
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/admin-release-wide.png`, fullPage: true });

    // The uploaded HTML is a download, never a page of this origin.
    const file = await fetch(`${service.origin}/static/android/zev-latest.apk`);
    expect(file.headers.get('content-type')).toBe('application/octet-stream');
    expect(file.headers.get('content-disposition')).toMatch(/^attachment/);
    expect(file.headers.get('x-content-type-options')).toBe('nosniff');
    expect(await file.text()).toBe(html);
    expect(violations).toEqual([]);
    await context.close();

    // A wrong credential: the status in the error line, the server's answer in the box.
    const wrong = await chromium.context({ viewport: { width: 400, height: 800 } });
    const refused = await wrong.newPage();
    await refused.goto(`${service.origin}/admin-android-release.html`);
    await refused.locator('#pagePass').fill('wrong');
    await refused.getByRole('button', { name: 'Войти' }).click();
    await refused.locator('#changelog').fill('Чужое');
    await refused.locator('#windowsExe').setInputFiles({ name: 'setup.exe', mimeType: 'application/x-msdownload', buffer: Buffer.from('MZ') });
    await refused.getByRole('button', { name: 'Отправить' }).click();
    await refused.locator('#error:not([hidden])').waitFor();
    expect(await refused.locator('#error').textContent()).toBe('Ошибка HTTP 401');
    expect(await refused.locator('#output').textContent()).toContain('"error": "INVALID_TOKEN"');
    expect((await fetch(`${service.origin}/static/desktop/ZEV_latest_x64-setup.exe`)).status).toBe(404);
    if (SHOTS) await refused.screenshot({ path: `${SHOTS}/admin-release-narrow.png`, fullPage: true });
    await wrong.close();
  });
});

describe('emergency credential throttle', () => {
  it('six wrong credentials in a minute are throttled, the right one too until the minute passes', async () => {
    // A minute later than the failures above, so this window starts empty.
    await service.control('/__test/clock', { offset_ms: 120_000 });
    const statuses: number[] = [];
    for (let i = 0; i < 6; i += 1) statuses.push((await api('/api/admin/overview', `guess-${i}`)).status);
    expect(statuses).toEqual([401, 401, 401, 401, 401, 429]);
    expect((await api('/api/admin/overview', SECRET)).status).toBe(429);
    expect((await api('/api/admin/overview', root.token)).status).toBe(200);
    await service.control('/__test/clock', { offset_ms: 240_000 });
    expect((await api('/api/admin/overview', SECRET)).status).toBe(200);
  });
});
