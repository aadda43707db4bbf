// A stand-in desktop on a private D-Bus session bus: a status-notifier watcher (so the host's tray
// registers an item whose tooltip and menu a test can read and click) and a notification daemon
// (which records every notification and can click one), each of which a test may leave out; and
// the few parts of a window manager the tests need on the X display. The D-Bus side lives in
// host/tests/fakes/dbus_desktop.py (X in x11.py); this module talks to it over its stdin and stdout.
import { spawn, type ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export type Notification = {
  id: number;
  app_name: string;
  summary: string;
  body: string;
  actions: string[];
  hints: Record<string, string>;
};

/** A launcher-entry update: the count a dock draws on the application's button. */
export type LauncherUpdate = { app_uri: string; count: number | null; count_visible: boolean; count_type: string };

/** A client message a window sent to the root window, where a window manager would act on it. */
export type ClientMessage = { type: string; window: string; data: number[] };

export type FakeDesktopOptions = {
  /** Own the status-notifier watcher (a desktop with a tray); default true. */
  tray?: boolean;
  /** Own the notification service; default true. */
  notifications?: boolean;
};

export type MenuEntry = { id: number; label: string; enabled: boolean; type: string };

export type FakeDesktop = {
  /** Every Notify call so far, in order. */
  notifications: Notification[];
  /** Every launcher-entry update so far, in order. */
  launcherUpdates: LauncherUpdate[];
  /** Resolves with the latest launcher-entry update once `match` accepts it, waiting if needed. */
  waitForLauncher: (match: (u: LauncherUpdate) => boolean, timeoutMs?: number) => Promise<LauncherUpdate>;
  /** Resolves once `count` status-notifier items registered (tray icons), by default one. */
  waitForTrayItems: (count?: number, timeoutMs?: number) => Promise<void>;
  /** Resolves with the first notification that `match` accepts, waiting for it if needed. */
  waitForNotification: (match: (n: Notification) => boolean, timeoutMs?: number) => Promise<Notification>;
  // Tray calls address an icon by its registration index; by default the latest one.
  trayTooltip: (item?: number) => Promise<{ title: string; text: string }>;
  trayMenu: (item?: number) => Promise<MenuEntry[]>;
  clickTrayMenu: (label: string, item?: number) => Promise<void>;
  /** A left click ("Activate") or a middle click ("SecondaryActivate") on the tray icon. */
  clickTrayIcon: (item?: number, button?: 'left' | 'middle') => Promise<void>;
  /** Asks an X window to close as a window manager does (Alt+F4, a taskbar's close). */
  closeWindow: (display: string, windowId: string) => Promise<void>;
  /** The X window holding the keyboard focus ("0x…", "0x1" for PointerRoot). */
  inputFocus: (display: string) => Promise<string>;
  /** Clicks the notification's body (its "default" action). */
  clickNotification: (id: number) => Promise<void>;
  /**
   * Starts recording the client messages windows send to the display's root window; `advertise`
   * names window-manager features to list in _NET_SUPPORTED (Qt sends some requests only then).
   */
  watchRoot: (display: string, advertise?: string[]) => Promise<void>;
  /** Every client message recorded so far, in order. */
  clientMessages: ClientMessage[];
  waitForClientMessage: (match: (m: ClientMessage) => boolean, timeoutMs?: number) => Promise<ClientMessage>;
  /** Real pointer input at screen coordinates: a click, press or release of a button (4/5: wheel). */
  pointer: (
    display: string,
    x: number,
    y: number,
    options?: { action?: 'click' | 'press' | 'release'; button?: number; ctrl?: boolean },
  ) => Promise<void>;
  stop: () => Promise<void>;
};

const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const script = resolve(repoRoot, 'host/tests/fakes/dbus_desktop.py');

type Line = { event?: string; reply?: number; value?: unknown; error?: string } & Record<string, unknown>;

/**
 * Starts the fake desktop on the bus at `busAddress` (the host's private session bus). It must be
 * running before the host starts: Qt decides between the D-Bus tray and none at start-up.
 */
export async function startFakeDesktop(
  busAddress: string,
  options: FakeDesktopOptions = {},
  timeoutMs = 15_000,
): Promise<FakeDesktop> {
  const flags = [...(options.tray === false ? ['--no-tray'] : []), ...(options.notifications === false ? ['--no-notifications'] : [])];
  // Debian's python3 carries the dbus and gi bindings; a python from elsewhere on PATH may not.
  const child: ChildProcess = spawn('/usr/bin/python3', [script, ...flags], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: busAddress },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()));

  const notifications: Notification[] = [];
  const clientMessages: ClientMessage[] = [];
  const launcherUpdates: LauncherUpdate[] = [];
  const waiters = new Set<() => void>();
  const replies = new Map<number, (line: Line) => void>();
  let trayItems = 0;
  let ready = false;
  let exited = false;
  let seq = 0;

  const wake = () => waiters.forEach((w) => w());
  const lines = createInterface({ input: child.stdout! });
  lines.on('line', (text) => {
    const line = JSON.parse(text) as Line;
    if (line.event === 'ready') ready = true;
    if (line.event === 'item_registered') trayItems += 1;
    if (line.event === 'notify') notifications.push(line as unknown as Notification);
    if (line.event === 'launcher') {
      const { app_uri, count, count_visible, count_type } = line as unknown as LauncherUpdate;
      launcherUpdates.push({ app_uri, count, count_visible, count_type });
    }
    if (line.event === 'client_message') clientMessages.push(line as unknown as ClientMessage);
    if (typeof line.reply === 'number') {
      replies.get(line.reply)?.(line);
      replies.delete(line.reply);
    }
    wake();
  });
  child.on('exit', () => {
    exited = true;
    wake();
  });

  function waitFor(condition: () => boolean, what: string, ms: number): Promise<void> {
    return new Promise((resolveWait, reject) => {
      const check = () => {
        if (condition()) {
          done();
          resolveWait();
        } else if (exited) {
          done();
          reject(new Error(`fake desktop exited while waiting for ${what}:\n${stderr}`));
        }
      };
      const timer = setTimeout(() => {
        done();
        reject(new Error(`fake desktop: no ${what} within ${ms} ms\n${stderr}`));
      }, ms);
      const done = () => {
        clearTimeout(timer);
        waiters.delete(check);
      };
      waiters.add(check);
      check();
    });
  }

  function command<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const id = ++seq;
    return new Promise<T>((resolveCommand, reject) => {
      replies.set(id, (line) => (line.error ? reject(new Error(`fake desktop ${cmd}: ${line.error}`)) : resolveCommand(line.value as T)));
      child.stdin!.write(`${JSON.stringify({ seq: id, cmd, ...args })}\n`);
    });
  }

  await waitFor(() => ready, 'start-up', timeoutMs);

  return {
    notifications,
    waitForTrayItems: (count = 1, ms = timeoutMs) => waitFor(() => trayItems >= count, `${count} tray item(s)`, ms),
    async waitForNotification(match, ms = timeoutMs) {
      await waitFor(() => notifications.some(match), 'matching notification', ms);
      return notifications.find(match)!;
    },
    launcherUpdates,
    async waitForLauncher(match, ms = timeoutMs) {
      const latest = () => launcherUpdates[launcherUpdates.length - 1];
      await waitFor(() => launcherUpdates.length > 0 && match(latest()), 'matching launcher update', ms);
      return latest();
    },
    trayTooltip: (item = -1) => command('tooltip', { item }),
    trayMenu: (item = -1) => command('menu', { item }),
    clickTrayMenu: (label, item = -1) => command('menu_click', { label, item }),
    clickTrayIcon: (item = -1, button = 'left') =>
      command('activate', { item, method: button === 'middle' ? 'SecondaryActivate' : 'Activate' }),
    clickNotification: (id) => command('click_toast', { id }),
    watchRoot: (display, advertise = []) => command('watch_root', { display, advertise }),
    clientMessages,
    async waitForClientMessage(match, ms = timeoutMs) {
      await waitFor(() => clientMessages.some(match), 'matching client message', ms);
      return clientMessages.find(match)!;
    },
    pointer: (display, x, y, options = {}) => command('pointer', { display, x, y, ...options }),
    inputFocus: (display) => command('input_focus', { display }),
    closeWindow: (display, windowId) => command('close_window', { display, window: windowId }),
    async stop() {
      if (exited) return;
      const gone = new Promise<void>((r) => child.once('exit', () => r()));
      child.stdin!.end();
      const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
      await gone;
      clearTimeout(timer);
    },
  };
}
