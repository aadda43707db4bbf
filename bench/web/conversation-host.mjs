// The conversation benchmark's page inside the real desktop host, under Xvfb. The host serves only
// the web build it embeds and accepts no other origin, so the page cannot be loaded from a port of
// ours: it is built into one script with its style sheets (fonts and pictures inlined) and run in
// a document of the host's own origin (where IndexedDB keeps the filled rows from load to load).
// That document is a plain file of the embedded build, so the app itself never starts in it: any
// address that is no file falls back to the app's index.html, whose boot would run beside the
// page and share its store.
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSettingsDefine, packagesOfTheWebApp } from '../support/bench-page.mjs';
import { connectPage, desktopOrigin, hostBinary, hostEnv, pageTarget, webDist } from '../support/desktop-host.mjs';
import { freePort, startDesktop } from '../support/desktop-session.mjs';
import { spawnGroup, stopGroup } from '../support/process-group.mjs';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const webRoot = join(root, 'web');
const webRequire = createRequire(join(webRoot, 'package.json'));

async function pageScript(entry) {
  // The JSX transform follows the process's NODE_ENV: the production form, as the Chromium page is built.
  process.env.NODE_ENV = 'production';
  const { build } = await import(webRequire.resolve('vite'));
  const react = (await import(webRequire.resolve('@vitejs/plugin-react'))).default;
  const output = await build({
    configFile: false,
    root: webRoot,
    mode: 'production',
    logLevel: 'error',
    plugins: [packagesOfTheWebApp, react()],
    publicDir: false,
    define: { ...(await buildSettingsDefine()), 'process.env.NODE_ENV': '"production"' },
    build: {
      write: false,
      target: 'chrome102',
      cssTarget: ['chrome102'],
      cssCodeSplit: false,
      assetsInlineLimit: Number.MAX_SAFE_INTEGER,
      lib: { entry, formats: ['iife'], name: 'conversationBenchPage', fileName: 'page' },
    },
  });
  const files = (Array.isArray(output) ? output[0] : output).output;
  const code = files.find((file) => file.type === 'chunk').code;
  const css = files
    .filter((file) => file.type === 'asset' && file.fileName.endsWith('.css'))
    .map((file) => String(file.source))
    .join('\n');
  return `(() => { const style = document.createElement('style'); style.textContent = ${JSON.stringify(css)}; document.head.appendChild(style); })();\n${code}`;
}

/** A file the host serves as itself, not as the app: a top-level text file of the embedded build. */
function plainFileOfTheBuild() {
  const dist = webDist();
  const preferred = ['robots.txt', ...(existsSync(dist) ? readdirSync(dist) : [])];
  const name = preferred.find((file) => ['.txt', '.css'].includes(extname(file)) && existsSync(join(dist, file)));
  if (!name) throw new Error(`no plain text file in ${dist} to hold the page`);
  return name;
}

// The page's document, written over the plain file's: an HTML document in standards mode, as the
// Chromium page's index.html is (a text file's own document would lay out otherwise).
const DOCUMENT = '<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>conversation benchmark</title></head><body><div id="root"></div></body></html>';

/**
 * Starts the host on a private desktop and returns the page in the shape the benchmark drives:
 * load() gives a freshly loaded page with `window.conversationBench`, call(method, ...args) runs
 * one of its methods, close() ends the host's whole process group, the desktop and the profile.
 */
export async function openHostBench(pageEntry) {
  if (!existsSync(hostBinary)) throw new Error(`no host at ${hostBinary}: build it first (scripts/build.sh) or set ZEV_BUILD_DIR`);
  const script = await pageScript(pageEntry);
  const origin = desktopOrigin();
  const blank = `${origin}${plainFileOfTheBuild()}`;

  const desktop = await startDesktop();
  const home = mkdtempSync(join(tmpdir(), 'zev-conversation-host-'));
  const port = await freePort();
  const host = spawnGroup(hostBinary, [], { env: hostEnv(desktop, home, port), stdio: 'ignore' });
  let page = null;
  const close = async () => {
    page?.close();
    await stopGroup(host);
    await desktop.close();
    rmSync(home, { recursive: true, force: true });
  };

  try {
    page = await connectPage((await pageTarget(port, origin, host, Date.now() + 60_000)).webSocketDebuggerUrl);
    await page.send('Runtime.enable');
    page.on('Runtime.exceptionThrown', ({ exceptionDetails }) => console.error('page error:', exceptionDetails.exception?.description ?? exceptionDetails.text));
    let loads = 0;
    const load = async () => {
      // Each load gets its own document: the navigation is done once the new one answers with its mark.
      loads += 1;
      const { errorText } = await page.send('Page.navigate', { url: `${blank}?load=${loads}` });
      if (errorText) throw new Error(`${blank}: ${errorText}`);
      for (let tries = 0; ; tries += 1) {
        const ready = await page.evaluate(`location.search === '?load=${loads}' && document.readyState === 'complete'`).catch(() => false);
        if (ready) break;
        if (tries > 1500) throw new Error(`${blank} did not load`);
        await new Promise((r) => setTimeout(r, 20));
      }
      await page.evaluate(`document.open(); document.write(${JSON.stringify(DOCUMENT)}); document.close()`);
      await page.evaluate(script);
      if ((await page.evaluate('typeof window.conversationBench')) !== 'object') throw new Error('the page did not start');
    };
    await load();
    const engine = await page.evaluate(`(/QtWebEngine\\/[\\d.]+/.exec(navigator.userAgent)?.[0] ?? 'Qt WebEngine') + ', ' + (/Chrome\\/[\\d.]+/.exec(navigator.userAgent)?.[0] ?? '')`);
    const size = await page.evaluate('`${innerWidth}x${innerHeight}`');
    return {
      name: `the desktop host: ${engine}, page ${size}`,
      load,
      call: (method, ...args) => page.evaluate(`window.conversationBench[${JSON.stringify(method)}](...${JSON.stringify(args)})`),
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}
