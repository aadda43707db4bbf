// The real host's tray, window life cycle, own commands and toasts, seen from a stand-in desktop on
// the host's private session bus (a status-notifier watcher and a notification daemon).
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { startFakeDesktop, type FakeDesktop, type FakeDesktopOptions } from '../support/dbusDesktop';
import { LOCAL_ORIGIN, host_binary, launchHost, type HostHandle } from '../support/host';

const BRAND = 'Тарн//Зев';
const execFileAsync = promisify(execFile);

type Outcome = { ok: true; value: unknown } | { ok: false; error: string };

type HostWindow = { __ZEV_HOST__: { invoke: (command: string, args?: unknown) => Promise<unknown> } };

function invoke(host: HostHandle, command: string, args?: unknown): Promise<Outcome> {
  return host.page.evaluate(
    (name: string, values: unknown) =>
      (window as unknown as HostWindow).__ZEV_HOST__.invoke(name, values).then(
        (value) => ({ ok: true as const, value }),
        (error: unknown) => ({ ok: false as const, error: String(error) }),
      ),
    command,
    args,
  );
}

async function launchWithDesktop(options: Parameters<typeof launchHost>[0] = {}, desktopOptions: FakeDesktopOptions = {}) {
  let desktop: FakeDesktop | undefined;
  const host = await launchHost({
    ...options,
    // Qt picks the D-Bus tray only when a watcher is on the bus at its start.
    beforeLaunch: async ({ busAddress, display }) => {
      desktop = await startFakeDesktop(busAddress, desktopOptions);
      await desktop.watchRoot(display);
    },
  });
  await host.page.waitFor(
    (origin: string) => location.origin === origin && document.readyState === 'complete' && '__ZEV_HOST__' in window,
    { args: [LOCAL_ORIGIN], timeoutMs: 20_000 },
  );
  if (desktopOptions.tray !== false) await desktop!.waitForTrayItems(1);
  return { host, desktop: desktop! };
}

// Another launch of the program as the user would start it: same display, session bus and home.
function launchAgain(host: HostHandle): { child: ChildProcess; exit: Promise<number | null>; output: () => string } {
  let output = '';
  const child = spawn(host_binary(), [], {
    env: {
      ...process.env,
      HOME: host.home,
      DISPLAY: host.display,
      DBUS_SESSION_BUS_ADDRESS: host.busAddress,
      XDG_RUNTIME_DIR: join(host.home, 'runtime'),
      XDG_DATA_HOME: join(host.home, '.local/share'),
      XDG_CACHE_HOME: join(host.home, '.cache'),
      XDG_CONFIG_HOME: join(host.home, '.config'),
      QT_QPA_PLATFORM: 'xcb',
      QTWEBENGINE_CHROMIUM_FLAGS: '--no-sandbox --disable-gpu',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
  child.stderr?.on('data', (chunk: Buffer) => (output += chunk.toString()));
  const exit = new Promise<number | null>((r) => child.once('exit', (code) => r(code)));
  return { child, exit, output: () => output };
}

function endProcess(child: ChildProcess | undefined) {
  if (child && child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

// The X window of "main", found once while it is the only one: pop-ups such as the tray menu carry
// the application's name as their title too.
const mainWindowIds = new WeakMap<HostHandle, string>();

async function mainWindowId(host: HostHandle): Promise<string> {
  if (!mainWindowIds.has(host)) mainWindowIds.set(host, (await host.window()).id);
  return mainWindowIds.get(host)!;
}

async function isMapped(host: HostHandle): Promise<boolean> {
  const id = await mainWindowId(host);
  return (await host.windows()).some((w) => w.id === id);
}

async function waitUntil(what: string, condition: () => Promise<boolean>, timeoutMs = 10_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A close request hides the window: from the page's own close button (the window service), or from
// Alt+F4 or a taskbar's close, where the window manager asks the window to close.
async function hideToTray(host: HostHandle, desktop: FakeDesktop, via: 'page' | 'window manager' = 'window manager') {
  if (via === 'page') {
    expect(await invoke(host, 'plugin:window|close')).toEqual({ ok: true, value: null });
  } else {
    await desktop.closeWindow(host.display, await mainWindowId(host));
  }
  await waitUntil('the window is hidden', async () => !(await isMapped(host)));
  await host.page.waitFor(() => document.visibilityState === 'hidden');
}

// Shown, visible to the page, and holding the X input focus. (Without a window manager the page's own
// document.hasFocus() is not reliable after the window was hidden once, so the server's view counts.)
async function waitShownAndFocused(host: HostHandle, desktop: FakeDesktop): Promise<void> {
  await waitUntil('the window is shown', () => isMapped(host));
  await host.page.waitFor(() => document.visibilityState === 'visible');
  const id = await mainWindowId(host);
  await waitUntil('the window holds the input focus', async () => (await desktop.inputFocus(host.display)) === id);
}

describe('the tray, the main window and the host commands', () => {
  let host: HostHandle;
  let desktop: FakeDesktop;
  let fakeBin: string;

  beforeAll(async () => {
    // The desktop's notification settings program, first on the host's PATH: it records its arguments.
    fakeBin = mkdtempSync(join(tmpdir(), 'zev-tray-bin-'));
    const settings = join(fakeBin, 'gnome-control-center');
    writeFileSync(settings, `#!/bin/sh\nprintf '%s\\n' "$@" > '${settings}.args'\n`);
    chmodSync(settings, 0o755);
    ({ host, desktop } = await launchWithDesktop({ pathPrepend: [fakeBin], env: { XDG_CURRENT_DESKTOP: 'GNOME' } }));
    await mainWindowId(host);
  });

  afterAll(async () => {
    await host?.stop();
    await desktop?.stop();
    if (fakeBin) rmSync(fakeBin, { recursive: true, force: true });
  });

  it('shows the tray icon with the brand tooltip and the menu "Открыть", "Выйти"', async () => {
    expect((await desktop.trayTooltip()).title).toBe(BRAND);
    const menu = await desktop.trayMenu();
    expect(menu.map((e) => [e.label, e.enabled])).toEqual([
      ['Открыть', true],
      ['Выйти', true],
    ]);
  });

  it('set_tray_unread puts the count into the tooltip and onto the launcher, and refuses counts that are no u32', async () => {
    const appUri = `application://${loadBuildSettings().app_identifier}.desktop`;
    expect(await invoke(host, 'set_tray_unread', { count: 120, extra: 'ignored' })).toEqual({ ok: true, value: null });
    expect((await desktop.trayTooltip()).title).toBe(`${BRAND} — 120 непрочитанных`);
    expect(await desktop.waitForLauncher((u) => u.count === 120)).toEqual({ app_uri: appUri, count: 120, count_visible: true, count_type: 'Int64' });
    const updatesBefore = desktop.launcherUpdates.length;

    for (const args of [{ count: -1 }, { count: 2.5 }, { count: 4294967296 }, { count: '3' }, { count: null }, {}]) {
      const outcome = await invoke(host, 'set_tray_unread', args);
      expect(outcome.ok, JSON.stringify(args)).toBe(false);
      expect(outcome.ok ? '' : outcome.error).toContain('count');
    }
    for (const name of ['Set_tray_unread', 'set_tray_unread ']) {
      expect((await invoke(host, name, { count: 1 })).ok, name).toBe(false);
    }
    expect((await desktop.trayTooltip()).title).toBe(`${BRAND} — 120 непрочитанных`);

    expect(await invoke(host, 'set_tray_unread', { count: 4294967295 })).toEqual({ ok: true, value: null });
    expect((await desktop.trayTooltip()).title).toBe(`${BRAND} — 4294967295 непрочитанных`);
    expect(await invoke(host, 'set_tray_unread', { count: 0 })).toEqual({ ok: true, value: null });
    expect((await desktop.trayTooltip()).title).toBe(BRAND);
    await desktop.waitForLauncher((u) => u.count === 0 && !u.count_visible);
    // The refused calls reached neither: the launcher saw the maximum and then zero, nothing else.
    expect(desktop.launcherUpdates.slice(updatesBefore).map((u) => u.count)).toEqual([4294967295, 0]);
  });

  it('open_os_notification_settings starts the desktop settings on notifications', async () => {
    expect(await invoke(host, 'open_os_notification_settings')).toEqual({ ok: true, value: null });
    const args = join(fakeBin, 'gnome-control-center.args');
    await waitUntil('the settings program ran', async () => existsSync(args));
    expect(readFileSync(args, 'utf8')).toBe('notifications\n');
  });

  it('closing the window hides it to the tray while the page keeps running', async () => {
    await host.page.evaluate(() => {
      const counter = window as unknown as { __ticks: number };
      counter.__ticks = 0;
      setInterval(() => (counter.__ticks += 1), 50);
    });
    await hideToTray(host, desktop, 'page');
    expect(host.exitCode()).toBeNull();
    const ticks = await host.page.evaluate(() => (window as unknown as { __ticks: number }).__ticks);
    await host.page.waitFor((before: number) => (window as unknown as { __ticks: number }).__ticks > before + 1, {
      args: [ticks],
    });
    // The tray still answers while the window is hidden.
    expect(await invoke(host, 'set_tray_unread', { count: 3 })).toEqual({ ok: true, value: null });
    expect((await desktop.trayTooltip()).title).toBe(`${BRAND} — 3 непрочитанных`);
  });

  it('a toast shows the texts as typed and its click brings the hidden window back focused', async () => {
    const title = 'A&B <c> &amp;';
    const body = `он сказал "да", it's`;
    expect(await invoke(host, 'show_windows_toast_and_handle_activation', { title, body })).toEqual({
      ok: true,
      value: null,
    });
    const toast = await desktop.waitForNotification((n) => n.summary === title);
    expect(toast).toMatchObject({ app_name: 'ZEV', body });
    expect(toast.hints['desktop-entry']).toBe(loadBuildSettings().app_identifier);
    expect(toast.actions[0]).toBe('default');
    expect(await isMapped(host)).toBe(false);

    await desktop.clickNotification(toast.id);
    await waitShownAndFocused(host, desktop);
  });

  it('a toast is refused before anything is shown when its text is no XML or an argument is wrong', async () => {
    const before = desktop.notifications.length;
    const refused = await invoke(host, 'show_windows_toast_and_handle_activation', { title: 'a\u0001', body: '' });
    expect(refused.ok).toBe(false);
    expect((await invoke(host, 'show_windows_toast_and_handle_activation', { title: 5, body: '' })).ok).toBe(false);
    const missingBody = await invoke(host, 'show_windows_toast_and_handle_activation', { title: 't' });
    expect(missingBody.ok ? '' : missingBody.error).toContain('body');

    // An empty body is fine; it is the next toast the daemon sees, so nothing went out in between.
    expect((await invoke(host, 'show_windows_toast_and_handle_activation', { title: 'after', body: '' })).ok).toBe(true);
    const after = await desktop.waitForNotification((n) => n.summary === 'after');
    expect(after.body).toBe('');
    expect(desktop.notifications.length).toBe(before + 1);
  });

  it('a notification shows clean texts, and its click brings the window back and tells the page', async () => {
    await host.page.evaluate(() => {
      const page = window as unknown as {
        __ZEV_HOST__: { listen(e: string, h: (m: { payload: unknown }) => void): Promise<unknown> };
        __clicked: unknown[];
      };
      page.__clicked = [];
      return page.__ZEV_HOST__.listen('zev://notification-clicked', (message) => page.__clicked.push(message.payload));
    });
    const title = '@an\u0000na <b>';
    const body = 'Новое\u0007 сообщение <a href="javascript:alert(1)">x</a>\nвторая строка';
    expect(await invoke(host, 'plugin:notification|notify', { title, body })).toEqual({ ok: true, value: null });
    const shown = await desktop.waitForNotification((n) => n.summary.startsWith('@an'));
    expect(shown).toMatchObject({
      app_name: 'ZEV',
      summary: '@anna <b>',
      body: 'Новое сообщение <a href="javascript:alert(1)">x</a>\nвторая строка',
    });
    expect(shown.actions[0]).toBe('default');
    expect(shown.hints['desktop-entry']).toBe(loadBuildSettings().app_identifier);

    await hideToTray(host, desktop);
    await desktop.clickNotification(shown.id);
    await waitShownAndFocused(host, desktop);
    await host.page.waitFor(() => (window as unknown as { __clicked: unknown[] }).__clicked.length === 1);
    expect(await host.page.evaluate(() => (window as unknown as { __clicked: unknown[] }).__clicked[0])).toEqual({
      title: '@anna <b>',
      body: shown.body,
    });
  });

  it('a middle click on the tray icon brings the hidden window back', async () => {
    await hideToTray(host, desktop);
    await desktop.clickTrayIcon(-1, 'middle');
    await waitShownAndFocused(host, desktop);
  });

  it('focus_main_window brings the hidden window back', async () => {
    await hideToTray(host, desktop);
    expect(await invoke(host, 'focus_main_window')).toEqual({ ok: true, value: null });
    await waitShownAndFocused(host, desktop);
  });

  it('"Открыть" brings the hidden window back', async () => {
    await hideToTray(host, desktop);
    await desktop.clickTrayMenu('Открыть');
    await waitShownAndFocused(host, desktop);
  });

  it('"Открыть" restores a window that was minimized before it was closed', async () => {
    expect(await invoke(host, 'plugin:window|minimize')).toEqual({ ok: true, value: null });
    await hideToTray(host, desktop);
    await desktop.clickTrayMenu('Открыть');
    await waitShownAndFocused(host, desktop);
    // The state the window asks the window manager for when it is mapped: normal, not iconic.
    const { stdout } = await execFileAsync('xprop', ['-display', host.display, '-id', await mainWindowId(host), 'WM_HINTS']);
    expect(stdout).toContain('Normal State');
  });

  it('a single click on the icon opens the menu and leaves the window hidden', async () => {
    await hideToTray(host, desktop);
    const before = (await host.windows()).map((w) => w.id);
    await desktop.clickTrayIcon();
    // The menu is a pop-up window of its own.
    await waitUntil('the tray menu pops up', async () => (await host.windows()).some((w) => !before.includes(w.id)));
    expect(await isMapped(host)).toBe(false);
  });

  it('"Выйти" ends the process with exit code 0 while the window is hidden', async () => {
    if (await isMapped(host)) await hideToTray(host, desktop);
    await desktop.clickTrayMenu('Выйти');
    expect(await host.waitForExit(15_000)).toBe(0);
  });
});

describe('a second launch', () => {
  let host: HostHandle;
  let desktop: FakeDesktop;
  let second: ReturnType<typeof launchAgain> | undefined;

  beforeAll(async () => {
    ({ host, desktop } = await launchWithDesktop());
    await mainWindowId(host);
  });

  afterAll(async () => {
    endProcess(second?.child);
    if (host) process.kill(host.pid, 'SIGCONT');
    await host?.stop();
    await desktop?.stop();
  });

  it('shows the running program\'s window and exits 0', async () => {
    await hideToTray(host, desktop);
    second = launchAgain(host);
    const code = await Promise.race([second.exit, new Promise((r) => setTimeout(() => r('still running'), 20_000))]);
    expect(code, second.output()).toBe(0);
    await waitShownAndFocused(host, desktop);
    // Still the one program: one main window, the page as it was.
    expect((await host.windows()).filter((w) => w.title === 'ZEV')).toHaveLength(1);
    expect(await host.page.evaluate(() => document.readyState)).toBe('complete');
  });

  it('takes the profile over from a program that does not answer', async () => {
    process.kill(host.pid, 'SIGSTOP'); // hung: holds its lock, answers nothing
    second = launchAgain(host);
    await desktop.waitForTrayItems(2, 30_000).catch((error: Error) => {
      throw new Error(`${error.message}\nsecond launch:\n${second!.output()}`);
    });
    expect(second.child.exitCode).toBeNull();
    expect(second.output()).toContain('does not answer');
    endProcess(second.child);
    process.kill(host.pid, 'SIGCONT');
  });
});

describe('a desktop without a tray or a notification service', () => {
  let host: HostHandle;
  let desktop: FakeDesktop;

  beforeAll(async () => {
    ({ host, desktop } = await launchWithDesktop({}, { tray: false, notifications: false }));
    await mainWindowId(host);
  });

  afterAll(async () => {
    await host?.stop();
    await desktop?.stop();
  });

  it('starts, says so, and minimises the window on close instead of hiding it for good', async () => {
    expect(host.output()).toContain('the desktop shows no tray');
    const id = await mainWindowId(host);
    await desktop.closeWindow(host.display, id);
    // WM_CHANGE_STATE with IconicState (3): what a window manager iconifies on.
    const iconify = await desktop.waitForClientMessage((m) => m.type === 'WM_CHANGE_STATE' && m.window === id);
    expect(iconify.data[0]).toBe(3);
    expect(await isMapped(host)).toBe(true);
    expect(host.exitCode()).toBeNull();
  });

  it('reports a toast or a notification that nothing could show', async () => {
    const toast = await invoke(host, 'show_windows_toast_and_handle_activation', { title: 't', body: 'b' });
    expect(toast.ok).toBe(false);
    const notification = await invoke(host, 'plugin:notification|notify', { title: 't' });
    expect(notification.ok).toBe(false);
    expect(await invoke(host, 'plugin:notification|is_permission_granted')).toEqual({ ok: true, value: false });
  });
});
