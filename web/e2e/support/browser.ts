// Debian's Chromium, driven by playwright-core: one browser per test file, a fresh context per
// test. Never a downloaded browser.
import { afterAll, beforeAll } from 'vitest';
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type LaunchOptions } from 'playwright-core';
import { trustDevCertificateArgs } from './devCertificate';

export const CHROMIUM_PATH = process.env.ZEV_CHROMIUM || '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
  '--disable-sync',
  // The local service's TLS listener, by its development certificate alone.
  ...trustDevCertificateArgs(),
];

export async function launchBrowser(options: { args?: string[] } & Omit<LaunchOptions, 'args'> = {}): Promise<Browser> {
  const { args = [], ...rest } = options;
  return chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS, ...args], ...rest });
}

/**
 * Launches the browser once for the file (in beforeAll) and closes it after the last test.
 * Returns accessors, since the browser exists only once the hooks have run.
 */
export function useBrowser(options: { args?: string[] } = {}) {
  let browser: Browser | null = null;
  const contexts = new Set<BrowserContext>();
  beforeAll(async () => {
    browser = await launchBrowser(options);
  });
  afterAll(async () => {
    await browser?.close();
    browser = null;
  });
  return {
    browser(): Browser {
      if (!browser) throw new Error('the browser is launched in beforeAll');
      return browser;
    },
    /** A new context, closed with the browser (or earlier by the test). */
    async context(contextOptions: BrowserContextOptions = {}): Promise<BrowserContext> {
      const context = await this.browser().newContext(contextOptions);
      contexts.add(context);
      context.once('close', () => contexts.delete(context));
      return context;
    },
  };
}
