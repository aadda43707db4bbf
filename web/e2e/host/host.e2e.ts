// The real host under Xvfb: where the page comes from, how paths resolve, the window, and links
// that must leave the window for the system browser.
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { LOCAL_ORIGIN, launchHost, list_pages, type HostHandle, type HostPage } from '../support/host';

const publicOrigin = loadBuildSettings().public_web_origin.replace(/\/+$/, '');

let host: HostHandle;
let fakeBin: string;
let openedLog: string;

// The system's URL handler is xdg-open; a fake one first on PATH records what it was given.
function opened(): string[] {
  return existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : [];
}

async function waitForOpened(url: string, timeoutMs = 10_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!opened().includes(url)) {
    if (Date.now() > deadline) throw new Error(`${url} never reached xdg-open; got ${JSON.stringify(opened())}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function waitForIndex(): Promise<void> {
  await host.page.waitFor(
    (origin: string) => location.href === `${origin}/index.html` && document.readyState === 'complete',
    { args: [LOCAL_ORIGIN], timeoutMs: 20_000 },
  );
}

beforeAll(async () => {
  fakeBin = mkdtempSync(join(tmpdir(), 'zev-fake-bin-'));
  openedLog = join(fakeBin, 'opened.log');
  writeFileSync(join(fakeBin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(join(fakeBin, 'xdg-open'), 0o755);
  // Arguments, Qt's own included, must change nothing: the window still appears on X and
  // still shows index.html.
  host = await launchHost({
    pathPrepend: [fakeBin],
    args: ['https://example.test/from-argv', '-platform', 'offscreen', '--url=file:///etc/hostname'],
  });
  await waitForIndex();
});

afterAll(async () => {
  await host?.stop();
  rmSync(fakeBin, { recursive: true, force: true });
});

describe('the page', () => {
  it('loads index.html from the local origin with the bridge and the platform information', async () => {
    const page = await host.page.evaluate(() => ({
      href: location.href,
      origin: location.origin,
      secure: window.isSecureContext,
      hostBridge: typeof (window as unknown as { __ZEV_HOST__?: { invoke?: unknown } }).__ZEV_HOST__?.invoke,
      os: (window as unknown as { __ZEV_OS__?: Record<string, string> }).__ZEV_OS__,
      osFrozen: Object.isFrozen((window as unknown as { __ZEV_OS__?: object }).__ZEV_OS__),
    }));
    expect(page.href).toBe(`${LOCAL_ORIGIN}/index.html`);
    expect(page.origin).toBe(LOCAL_ORIGIN);
    expect(page.secure).toBe(true);
    expect(page.hostBridge).toBe('function');
    expect(page.os?.platform).toBe('linux');
    expect(page.os?.family).toBe('unix');
    expect(page.osFrozen).toBe(true);
  });

  it('answers unknown bridge commands with a rejection, not silence', async () => {
    const error = await host.page.evaluate(() =>
      (window as unknown as { __ZEV_HOST__: { invoke: (c: string, a?: object) => Promise<unknown> } }).__ZEV_HOST__
        .invoke('no_such_command', {})
        .then(
          () => 'resolved',
          (e: unknown) => String(e),
        ),
    );
    expect(error).toMatch(/not found|not allowed/);
  });

  it('settles every bridge call: arguments nested too deep are refused with a clear error', async () => {
    const outcomes = await host.page.evaluate(async () => {
      const bridge = (window as unknown as { __ZEV_HOST__: { invoke: (c: string, a?: unknown) => Promise<unknown> } })
        .__ZEV_HOST__;
      const nested = (levels: number) => {
        let value: Record<string, unknown> = {};
        for (let i = 1; i < levels; i += 1) value = { a: value };
        return value;
      };
      const cyclic: Record<string, unknown> = {};
      cyclic.self = cyclic;
      // Without an answer a call would stay pending for ever; 5 s stands for "never" here.
      const settle = (args: unknown) =>
        Promise.race([
          bridge.invoke('focus_main_window', args).then(
            () => 'resolved',
            (error: unknown) => String(error),
          ),
          new Promise((r) => setTimeout(() => r('pending'), 5000)),
        ]);
      return {
        fine: await settle(nested(64)),
        deep: await settle(nested(1023)),
        deeper: await settle(nested(100_000)),
        cyclic: await settle(cyclic),
        bigint: await settle({ n: BigInt(1) }),
      };
    });
    expect(outcomes.fine).toBe('resolved');
    for (const key of ['deep', 'deeper', 'cyclic'] as const) {
      expect(outcomes[key], key).toMatch(/invalid args for command focus_main_window: nested deeper than 64 levels/);
    }
    expect(outcomes.bigint).toMatch(/invalid args for command focus_main_window/);
  });

  it('resolves /terms to the legal page and routes /admin and unknown paths to index.html', async () => {
    const bodies = await host.page.evaluate(async () => {
      const text = async (path: string) => (await fetch(path)).text();
      return {
        index: await text('/index.html'),
        root: await text('/'),
        terms: await text('/terms'),
        termsSlash: await text('/terms/'),
        termsPage: await text('/terms.html'),
        termsUpper: await text('/TERMS'),
        admin: await text('/admin'),
        adminEncoded: await text('/%61dmin'),
        loading: await text('/loading/update?x=1#y'),
      };
    });
    expect(bodies.index).toContain('<');
    expect(bodies.root).toBe(bodies.index);
    expect(bodies.terms).toBe(bodies.termsPage);
    expect(bodies.termsSlash).toBe(bodies.termsPage);
    expect(bodies.termsUpper).toBe(bodies.index);
    expect(bodies.admin).toBe(bodies.index);
    expect(bodies.adminEncoded).toBe(bodies.index);
    expect(bodies.loading).toBe(bodies.index);
  });

  it('opens /admin in the window as the application page, keeping the path', async () => {
    await host.page.evaluate(() => location.assign('/admin'));
    await host.page.waitFor(() => location.pathname === '/admin' && document.readyState === 'complete');
    const state = await host.page.evaluate(() => ({
      type: document.contentType,
      bridge: typeof (window as unknown as { __ZEV_HOST__?: object }).__ZEV_HOST__,
    }));
    expect(state.type).toBe('text/html');
    expect(state.bridge).toBe('object');
    await host.page.evaluate(() => location.assign('/index.html'));
    await waitForIndex();
  });
});

describe('the web profile', () => {
  it('persists under the data and cache folders of the user, readable by nobody else', async () => {
    // The session token lives in the profile's web storage.
    for (const base of [join(host.home, '.local/share'), join(host.home, '.cache')]) {
      const folders = readdirSync(base).filter((name) => name.endsWith('.desktop'));
      expect(folders, base).toHaveLength(1);
      expect(statSync(join(base, folders[0])).mode & 0o777, base).toBe(0o700);
      expect(readdirSync(join(base, folders[0]))).toContain('webengine');
    }
  });
});

describe('the window "main"', () => {
  it('opens on the X display whatever the command line says', async () => {
    expect((await host.windows()).map((w) => w.title)).toContain('ZEV');
    expect(await host.page.url()).toBe(`${LOCAL_ORIGIN}/index.html`);
    expect(opened()).not.toContain('https://example.test/from-argv');
  });

  it('is frameless at 1200 x 800, neither maximized nor centred', async () => {
    const window = await host.window('ZEV');
    expect(window.frameless).toBe(true);
    expect([window.width, window.height]).toEqual([1200, 800]);
    expect(window.maximized).toBe(false);
    expect(window.fullscreen).toBe(false);
    // Xvfb's screen is 1600 x 1000: a centred window would sit at (200, 100).
    expect([window.x, window.y]).not.toEqual([200, 100]);
  });
});

// A click as the user makes it (DevTools input), at a point of the page.
async function clickAt(page: HostPage, point: { x: number; y: number }): Promise<void> {
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.send('Input.dispatchMouseEvent', { type, x: point.x, y: point.y, button: 'left', clickCount: 1 });
  }
}

// Places a "_blank" link with `href` (as written, relative or not) at `top` px and clicks it.
async function clickBlankLink(href: string, top: number): Promise<void> {
  const box = await host.page.evaluate(
    (link: string, y: number) => {
      const a = document.createElement('a');
      a.setAttribute('href', link);
      a.target = '_blank';
      a.textContent = link;
      a.style.cssText = `position:fixed;left:40px;top:${y}px;width:120px;height:30px;display:block;z-index:99999;background:#fff`;
      document.body.appendChild(a);
      const r = a.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    },
    href,
    top,
  );
  await clickAt(host.page, box);
}

describe('links that leave the application', () => {
  it('sends a clicked "_blank" link to the system browser and keeps the window where it is', async () => {
    const url = 'https://example.test/real-click?x=1';
    await clickBlankLink(url, 40);
    await waitForOpened(url);
    expect(await host.page.url()).toBe(`${LOCAL_ORIGIN}/index.html`);
    expect(await list_pages(host.debuggingPort)).toHaveLength(1);
  });

  it('takes exactly the clicks the opener rules name', async () => {
    type Case = {
      name: string;
      href?: string;
      target?: string;
      init?: MouseEventInit;
      child?: boolean;
      cancelFirst?: boolean;
      taken: boolean;
    };
    const cases: Case[] = [
      { name: 'blank https', href: 'https://example.test/a', target: '_blank', taken: true },
      { name: 'blank http', href: 'http://example.test/b', target: '_blank', taken: true },
      { name: 'blank mailto', href: 'mailto:someone@example.test', target: '_blank', taken: true },
      { name: 'blank tel', href: 'tel:+70000000001', target: '_blank', taken: true },
      { name: 'ctrl', href: 'https://example.test/ctrl', init: { ctrlKey: true }, taken: true },
      { name: 'shift', href: 'https://example.test/shift', init: { shiftKey: true }, taken: true },
      { name: 'inner element', href: 'https://example.test/child', target: '_blank', child: true, taken: true },
      // The opener leaves these to the page, whose own listener sends every primary-button
      // click on an outside link to the system browser, through the same opener.
      { name: 'plain', href: 'https://example.test/plain', taken: true },
      { name: 'alt', href: 'https://example.test/alt', target: '_blank', init: { altKey: true }, taken: true },
      { name: 'meta', href: 'https://example.test/meta', target: '_blank', init: { metaKey: true }, taken: true },
      { name: 'middle', href: 'https://example.test/middle', target: '_blank', init: { button: 1 }, taken: false },
      { name: 'javascript', href: 'javascript:void(0)', target: '_blank', taken: false },
      // Our own pages go to the public web origin, which the system browser can load.
      { name: 'relative', href: '/terms?lang=ru', target: '_blank', taken: true },
      { name: 'no href', target: '_blank', taken: false },
      { name: 'cancelled by page', href: 'https://example.test/cancelled', target: '_blank', cancelFirst: true, taken: false },
    ];
    const results = await host.page.evaluate((all: Case[]) => {
      return all.map((c) => {
        const a = document.createElement('a');
        if (c.href !== undefined) a.setAttribute('href', c.href);
        if (c.target) a.target = c.target;
        const inner = document.createElement('span');
        inner.textContent = c.name;
        a.appendChild(inner);
        document.body.appendChild(a);
        const cancel = (e: Event) => e.preventDefault();
        if (c.cancelFirst) window.addEventListener('click', cancel, true);
        // After the opener's own listener (registered at document creation): record, then stop
        // whatever the browser would do, so only the opener can send anything out.
        let taken = false;
        const record = (e: Event) => {
          taken = e.defaultPrevented;
          e.preventDefault();
        };
        window.addEventListener('click', record);
        const event = new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0, ...c.init });
        (c.child ? inner : a).dispatchEvent(event);
        window.removeEventListener('click', record);
        window.removeEventListener('click', cancel, true);
        a.remove();
        return { name: c.name, taken: c.cancelFirst ? null : taken };
      });
    }, cases);
    for (const c of cases) {
      const result = results.find((r) => r.name === c.name);
      if (!c.cancelFirst) expect(result?.taken, c.name).toBe(c.taken);
    }
    // Every taken URL reaches the system handler; a last sentinel shows nothing else is on its way.
    const sentinel = 'https://example.test/sentinel';
    await host.page.evaluate((href: string) => {
      const a = document.createElement('a');
      a.href = href;
      a.target = '_blank';
      document.body.appendChild(a);
      a.click();
      a.remove();
    }, sentinel);
    for (const c of cases.filter((k) => k.taken)) await waitForOpened(new URL(c.href!, publicOrigin).href);
    await waitForOpened(sentinel);
    const sent = opened();
    for (const c of cases.filter((k) => !k.taken && k.href?.startsWith('https:'))) {
      expect(sent, c.name).not.toContain(c.href);
    }
    expect(await host.page.url()).toBe(`${LOCAL_ORIGIN}/index.html`);
  });

  it('opens a clicked relative "_blank" legal link on the public web origin', async () => {
    await clickBlankLink('privacy.html#cookies', 90);
    await waitForOpened(`${publicOrigin}/privacy.html#cookies`);
    // A page's own window.open of one of our paths goes the same way.
    await host.page.evaluate(() => void window.open('/terms', '_blank', 'noopener'));
    await waitForOpened(`${publicOrigin}/terms`);
    expect(await host.page.url()).toBe(`${LOCAL_ORIGIN}/index.html`);
    expect(opened().some((url) => url.startsWith('zev:'))).toBe(false);
  });

  it('cancels navigations and new windows to other origins, handing web URLs to the browser', async () => {
    await host.page.evaluate(() => {
      window.open('https://example.test/popup');
    });
    await waitForOpened('https://example.test/popup');
    await host.page.evaluate(() => location.assign('https://example.test/navigate'));
    await waitForOpened('https://example.test/navigate');
    expect(await host.page.url()).toBe(`${LOCAL_ORIGIN}/index.html`);
    expect(await list_pages(host.debuggingPort)).toHaveLength(1);
  });
});

describe('pop-ups', () => {
  const MINIMAL_PDF = [
    '%PDF-1.1',
    '1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj',
    '2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj',
    '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 144]>>endobj',
    'trailer<</Root 1 0 R>>',
    '%%EOF',
  ].join('\n');

  async function waitForPages(count: number, what: string) {
    const deadline = Date.now() + 10_000;
    while ((await list_pages(host.debuggingPort)).length !== count) {
      if (Date.now() > deadline) {
        throw new Error(`${what}: ${(await list_pages(host.debuggingPort)).length} pages, expected ${count}`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  it('shows a blob: page apart from the application: no script, no storage, no way to move the window', async () => {
    await host.page.evaluate(() => localStorage.setItem('quen_jwt', 'session-token-of-the-app'));
    await host.page.evaluate((publicRefresh: string) => {
      const html = [
        '<!doctype html><title>attachment</title>',
        `<meta http-equiv="refresh" content="0;url=${publicRefresh}">`,
        '<p>attached</p><a id="out" href="https://example.test/from-attachment" style="display:block;width:200px;height:40px">out</a>',
        '<script>document.title = "ran:" + localStorage.getItem("quen_jwt");',
        'if (window.opener) window.opener.location = "https://example.test/hijacked";</script>',
      ].join('');
      window.open(URL.createObjectURL(new Blob([html], { type: 'text/html' })), '_blank');
    }, 'https://example.test/meta-refresh');
    const popup = await host.attach((t) => t.url.startsWith('file:') && t.url.endsWith('.html'));
    // The target may be listed while its first empty document is still showing.
    await popup.page.waitFor(() => document.readyState === 'complete' && document.getElementById('out') !== null);
    const state = await popup.page.evaluate(() => {
      let storage: string;
      try {
        storage = String(window.localStorage?.getItem('quen_jwt'));
      } catch (error) {
        storage = `refused: ${String(error)}`;
      }
      return {
        title: document.title,
        text: document.body.innerText,
        origin: window.origin,
        storage,
        bridge: typeof (window as unknown as { __ZEV_HOST__?: object }).__ZEV_HOST__,
        transport: typeof (window as unknown as { qt?: object }).qt,
      };
    });
    expect(state).toMatchObject({ title: 'attachment', origin: 'null', bridge: 'undefined', transport: 'undefined' });
    expect(state.text).toContain('attached');
    expect(state.storage).not.toContain('session-token-of-the-app');

    // A link the user clicks goes to the system browser; the refresh that no one asked for goes nowhere.
    const box = await popup.page.evaluate(() => {
      const r = document.getElementById('out')!.getBoundingClientRect();
      return { x: r.left + 10, y: r.top + 10 };
    });
    await clickAt(popup.page, box);
    await waitForOpened('https://example.test/from-attachment');
    expect(opened()).not.toContain('https://example.test/meta-refresh');
    expect(opened()).not.toContain('https://example.test/hijacked');
    expect(await popup.page.url()).toMatch(/^file:.*\.html$/);
    expect(await host.page.url()).toBe(`${LOCAL_ORIGIN}/index.html`);

    // Closing the viewer takes its copy of the document away.
    const file = decodeURIComponent(new URL(await popup.page.url()).pathname);
    expect(existsSync(file)).toBe(true);
    await popup.page.evaluate(() => window.close());
    popup.close();
    await waitForPages(1, 'the viewer did not close');
    expect(existsSync(file)).toBe(false);
  });

  it('shows a PDF the page opened as a blob in the viewer', async () => {
    await host.page.evaluate((text: string) => {
      window.open(URL.createObjectURL(new Blob([text], { type: 'application/pdf' })), '_blank', 'noopener');
    }, MINIMAL_PDF);
    const viewer = await host.attach((t) => t.url.startsWith('file:') && t.url.endsWith('.pdf'));
    await viewer.page.waitFor(() => document.readyState === 'complete' && document.contentType === 'application/pdf');
    await viewer.page.evaluate(() => window.close());
    viewer.close();
    await waitForPages(1, 'the viewer did not close');
  });

  it('releases pop-ups that never navigate', async () => {
    await host.page.evaluate(() => {
      for (let i = 0; i < 25; i += 1) {
        window.open('');
        window.open('javascript:void(0)');
        window.open('about:blank');
      }
    });
    await waitForPages(1, 'pop-ups were left behind');
  });
});

describe('fatal start-up errors', () => {
  it('end the process with code 101 and a line on standard error', async () => {
    // The web profile must live in a folder of its own; a file where the data folder should be
    // makes building the application fail.
    const blocker = mkdtempSync(join(tmpdir(), 'zev-blocked-'));
    writeFileSync(join(blocker, 'not-a-folder'), '');
    try {
      await expect(
        launchHost({ env: { XDG_DATA_HOME: join(blocker, 'not-a-folder') }, timeoutMs: 20_000 }),
      ).rejects.toThrow(/exited with 101:[\s\S]*error while running the application: the web profile could not be created/);
    } finally {
      rmSync(blocker, { recursive: true, force: true });
    }
  });
});
