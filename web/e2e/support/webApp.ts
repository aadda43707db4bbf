// The built web application as the tests meet it whole: served by the local service, and signed
// in through the welcome screen the way a person does it (in Chromium or in the desktop host).
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, BrowserContextOptions, Page } from 'playwright-core';
import type { HostPage } from './host';
import { startLocalService, type LocalService, type LocalServiceOptions } from './localService';
import { click_button, fill } from './pageInput';

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));

export function web_dist(): string {
  return process.env.ZEV_WEB_DIST || join(repoRoot, 'web', 'dist');
}

/** The local service serving the web build; `needs` names the built file the test relies on. */
export async function startAppService(options: Omit<LocalServiceOptions, 'args'> = {}, needs = 'index.html'): Promise<LocalService> {
  const dist = web_dist();
  if (!existsSync(join(dist, needs))) throw new Error(`no web build with ${needs} at ${dist}`);
  return startLocalService({ ...options, args: ['--web', dist] });
}

export type Person = { email: string; password: string };

/** Fills and sends the welcome screen's sign-in form; the caller waits for the state it needs. */
export async function signIn(page: Page, person: Person): Promise<void> {
  await page.getByTestId('welcome-screen').waitFor();
  await page.getByRole('tab', { name: 'Вход' }).click();
  await page.locator('input[name="email"]').fill(person.email);
  await page.locator('input[name="password"]').fill(person.password);
  await page.getByRole('button', { name: 'Войти', exact: true }).click();
}

type Contexts = { context(options?: BrowserContextOptions): Promise<BrowserContext> };

/** A fresh context on the app (in `theme` when given, else the default one), signed in as `person`. */
export async function openSignedIn(
  chromium: Contexts,
  origin: string,
  person: Person,
  options: { viewport: { width: number; height: number }; theme?: string | null },
): Promise<Page> {
  const context = await chromium.context({ viewport: options.viewport });
  if (options.theme) await context.addInitScript((value) => localStorage.setItem('zev.theme', value), options.theme);
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error(`[${person.email}] page error:`, error.message));
  await page.goto(`${origin}/`);
  await signIn(page, person);
  return page;
}

/** The same welcome-screen sign-in inside the desktop host's page; the caller waits for the state it needs. */
export async function signInHost(page: HostPage, person: Person): Promise<void> {
  await page.waitFor(() => document.querySelector('[data-testid="welcome-screen"]') !== null, { timeoutMs: 30_000 });
  if (!(await page.evaluate(click_button, 'Вход'))) throw new Error('no "Вход" tab on the welcome screen');
  await page.waitFor(() => document.querySelector('input[name="email"]') !== null);
  const filled = (await page.evaluate(fill, 'email', person.email)) && (await page.evaluate(fill, 'password', person.password));
  if (!filled || !(await page.evaluate(click_button, 'Войти'))) throw new Error('the sign-in form is not complete');
}
