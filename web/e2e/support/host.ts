// Runs the real desktop host for end-to-end tests and drives its page over the DevTools protocol.
//
//   const host = await launchHost();                    // own Xvfb display, own D-Bus session bus
//   await host.page.waitFor(() => document.readyState === 'complete');
//   const href = await host.page.evaluate(() => location.href);
//   const sum = await host.page.evaluate((a, b) => a + b, 1, 2);   // arguments travel as JSON
//   const png = await host.page.screenshot();           // Buffer (PNG) of the page
//   const win = await host.window();                    // X window of "main": geometry and frame
//   await host.stop();                                  // ends the host, the bus and the display
//
// launchHost(options):
//   env            extra environment for the host (e.g. { ZEV_…: … } of other layers; PATH is built from pathPrepend)
//   pathPrepend    folders put first on the host's PATH (fake programs such as xdg-open)
//   args           command-line arguments for the host (it ignores them; tests show that)
//   beforeLaunch   async ({ display, busAddress }) => void: runs once the display and the bus exist and
//                  before the host starts (e.g. startFakeDesktop(busAddress) from dbusDesktop.ts)
//   screen         Xvfb screen, default "1600x1000x24"
//   timeoutMs      how long to wait for the page to appear, default 30 s
// HostHandle:
//   page           the window's page: evaluate(fnOrExpression, ...args), waitFor(fnOrExpression, { timeoutMs,
//                  intervalMs, args }), screenshot(), send(method, params) for any other CDP call,
//                  on(event, handler) for CDP events (Runtime.consoleAPICalled, …), url()
//   display, busAddress, debuggingPort, home (the host's temporary HOME, fresh per launch), pid
//   window(title = "ZEV")  the mapped top-level X window with that title: { id, x, y, width, height,
//                  frameless (Motif hints ask for no decorations), maximized, fullscreen }
//   windows()      every mapped top-level X window: { id, title, width, height, x, y }
//   attach(match)  another page of the host (a pop-up), chosen by its target { id, type, url }: resolves
//                  with { page, close } once such a page exists
//   exitCode()     null while running, else the exit code (or 128 + signal)
//   waitForExit(timeoutMs)  resolves with the exit code
//   output()       the host's stdout and stderr so far
//   stop()         ends every process it started (host first), removes the temporary folders
//
// The host runs as root here, so Chromium's sandbox is off (QTWEBENGINE_CHROMIUM_FLAGS).
// Playwright's CDP attach does not work with the web view's Chromium 102, hence the small client.
import { spawn, execFile, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import WebSocket from 'ws';

const execFileAsync = promisify(execFile);
const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));

export const LOCAL_ORIGIN = 'zev://desktop.localhost';

export function host_binary(): string {
  const buildDir = process.env.ZEV_BUILD_DIR || join(repoRoot, 'build');
  return join(buildDir, 'host', 'zev-desktop');
}

export type LaunchEnvironment = { display: string; busAddress: string };

export type HostOptions = {
  env?: Record<string, string>;
  args?: string[];
  pathPrepend?: string[];
  beforeLaunch?: (environment: LaunchEnvironment) => Promise<void>;
  screen?: string;
  timeoutMs?: number;
};

export type WaitOptions = { timeoutMs?: number; intervalMs?: number; args?: unknown[] };

/** An expression, or a function that runs in the page (its arguments travel as JSON). */
type PageFunction = string | ((...args: never[]) => unknown);

export type HostPage = {
  evaluate: {
    <R>(fn: (...args: never[]) => R, ...args: unknown[]): Promise<Awaited<R>>;
    <T = unknown>(expression: string): Promise<T>;
  };
  waitFor: {
    <R>(fn: (...args: never[]) => R, options?: WaitOptions): Promise<Awaited<R>>;
    <T = unknown>(expression: string, options?: WaitOptions): Promise<T>;
  };
  screenshot: () => Promise<Buffer>;
  send: <T = Record<string, unknown>>(method: string, params?: Record<string, unknown>) => Promise<T>;
  on: (event: string, handler: (params: Record<string, unknown>) => void) => () => void;
  url: () => Promise<string>;
};

export type XWindow = { id: string; title: string; x: number; y: number; width: number; height: number };
export type MainWindowState = XWindow & { frameless: boolean; maximized: boolean; fullscreen: boolean };

export type HostHandle = {
  page: HostPage;
  display: string;
  busAddress: string;
  debuggingPort: number;
  home: string;
  pid: number;
  window: (title?: string) => Promise<MainWindowState>;
  attach: (match: (target: Target) => boolean, timeoutMs?: number) => Promise<{ page: HostPage; close: () => void }>;
  windows: () => Promise<XWindow[]>;
  exitCode: () => number | null;
  waitForExit: (timeoutMs?: number) => Promise<number>;
  output: () => string;
  stop: () => Promise<void>;
};

function free_port(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolvePort(port));
    });
  });
}

/** Thrown from a probe to stop polling at once (the process it waits for is gone). */
class GiveUp extends Error {}

async function poll<T>(what: string, timeoutMs: number, intervalMs: number, probe: () => Promise<T | undefined>): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      if (error instanceof GiveUp) throw error;
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${lastError ? `: ${String(lastError)}` : ''}`);
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

function exit_code_of(child: ChildProcess): number | null {
  if (child.exitCode !== null) return child.exitCode;
  if (child.signalCode) return 128 + (signal_numbers[child.signalCode] ?? 0);
  return null;
}

const signal_numbers: Record<string, number> = { SIGHUP: 1, SIGINT: 2, SIGABRT: 6, SIGKILL: 9, SIGSEGV: 11, SIGTERM: 15 };

function running(child: ChildProcess): boolean {
  return child.exitCode === null && child.signalCode === null;
}

async function end_process(child: ChildProcess, graceMs = 3000): Promise<void> {
  if (!running(child)) return;
  const exited = new Promise<void>((r) => child.once('exit', () => r()));
  child.kill('SIGTERM');
  const timer = setTimeout(() => {
    if (running(child)) child.kill('SIGKILL');
  }, graceMs);
  await exited;
  clearTimeout(timer);
}

async function start_xvfb(screen: string): Promise<{ display: string; process: ChildProcess }> {
  // A display number nobody holds: Xvfb refuses a taken one, so try a few.
  for (let attempt = 0; attempt < 20; attempt++) {
    const number = 100 + Math.floor(Math.random() * 800);
    if (existsSync(`/tmp/.X${number}-lock`) || existsSync(`/tmp/.X11-unix/X${number}`)) continue;
    const child = spawn('Xvfb', [`:${number}`, '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    try {
      await poll(`Xvfb :${number}`, 10_000, 20, async () => {
        if (!running(child)) throw new GiveUp(`Xvfb exited: ${stderr}`);
        return existsSync(`/tmp/.X11-unix/X${number}`) ? true : undefined;
      });
      return { display: `:${number}`, process: child };
    } catch {
      await end_process(child);
    }
  }
  throw new Error('no free X display for Xvfb');
}

async function start_bus(): Promise<{ address: string; process: ChildProcess }> {
  const child = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  child.stdout?.on('data', (chunk: Buffer) => (stdout += chunk.toString()));
  const address = await poll('the D-Bus session bus', 10_000, 20, async () => {
    if (!running(child)) throw new GiveUp('dbus-daemon exited');
    const line = stdout.split('\n')[0];
    return stdout.includes('\n') && line ? line.trim() : undefined;
  });
  return { address, process: child };
}

export type Target = { id: string; type: string; url: string; webSocketDebuggerUrl?: string };

async function page_targets(port: number): Promise<Target[]> {
  const response = await fetch(`http://127.0.0.1:${port}/json/list`);
  return (await response.json()) as Target[];
}

/** The page targets the host's DevTools endpoint lists (one per open page). */
export async function list_pages(port: number): Promise<Target[]> {
  return (await page_targets(port)).filter((t) => t.type === 'page');
}

function connect_page(wsUrl: string): Promise<{ page: HostPage; close: () => void }> {
  return new Promise((resolveConnect, reject) => {
    const socket = new WebSocket(wsUrl, { perMessageDeflate: false });
    let nextId = 1;
    const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
    const listeners = new Map<string, Set<(params: Record<string, unknown>) => void>>();

    socket.on('message', (data) => {
      const message = JSON.parse(data.toString()) as {
        id?: number;
        result?: unknown;
        error?: { message: string };
        method?: string;
        params?: Record<string, unknown>;
      };
      if (message.id !== undefined) {
        const call = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) call?.reject(new Error(message.error.message));
        else call?.resolve(message.result);
      } else if (message.method) {
        listeners.get(message.method)?.forEach((handler) => handler(message.params ?? {}));
      }
    });
    socket.on('close', () => {
      for (const call of pending.values()) call.reject(new Error('the DevTools connection closed'));
      pending.clear();
    });

    const send = <T>(method: string, params: Record<string, unknown> = {}): Promise<T> =>
      new Promise<T>((res, rej) => {
        if (socket.readyState !== WebSocket.OPEN) {
          rej(new Error('the DevTools connection is closed'));
          return;
        }
        const id = nextId++;
        pending.set(id, { resolve: res as (v: unknown) => void, reject: rej });
        socket.send(JSON.stringify({ id, method, params }));
      });

    const evaluate = async <T>(fn: PageFunction, ...args: unknown[]): Promise<T> => {
      const expression = typeof fn === 'function' ? `(${fn.toString()})(...${JSON.stringify(args)})` : fn;
      const answer = await send<{
        result: { value?: unknown; type: string; description?: string };
        exceptionDetails?: { text: string; exception?: { description?: string } };
      }>('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true, userGesture: true });
      if (answer.exceptionDetails) {
        throw new Error(answer.exceptionDetails.exception?.description ?? answer.exceptionDetails.text);
      }
      return answer.result.value as T;
    };

    const page: HostPage = {
      evaluate: evaluate as HostPage['evaluate'],
      waitFor: (<T>(fn: PageFunction, options: WaitOptions = {}) =>
        poll<T>(typeof fn === 'string' ? fn : fn.toString(), options.timeoutMs ?? 10_000, options.intervalMs ?? 50, async () => {
          const value = await evaluate<T>(fn, ...(options.args ?? []));
          return value ? value : undefined;
        })) as HostPage['waitFor'],
      screenshot: async () => {
        const shot = await send<{ data: string }>('Page.captureScreenshot', { format: 'png' });
        return Buffer.from(shot.data, 'base64');
      },
      send,
      on: (event, handler) => {
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event)!.add(handler);
        return () => listeners.get(event)?.delete(handler);
      },
      url: () => evaluate<string>('location.href'),
    };

    socket.once('open', () => resolveConnect({ page, close: () => socket.close() }));
    socket.once('error', reject);
  });
}

async function x_windows(display: string): Promise<XWindow[]> {
  const { stdout } = await execFileAsync('xwininfo', ['-root', '-children', '-display', display]);
  const windows: XWindow[] = [];
  // 0x1a00007 "ZEV": ("zev-desktop" "zev-desktop")  1200x800+0+0  +0+0
  const pattern = /^\s*(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)/gm;
  for (const m of stdout.matchAll(pattern)) {
    const id = m[1];
    const { stdout: info } = await execFileAsync('xwininfo', ['-id', id, '-display', display]);
    if (!/Map State: IsViewable/.test(info)) continue;
    windows.push({ id, title: m[2], width: Number(m[3]), height: Number(m[4]), x: Number(m[7]), y: Number(m[8]) });
  }
  return windows;
}

async function window_state(display: string, window: XWindow): Promise<MainWindowState> {
  const { stdout } = await execFileAsync('xprop', ['-id', window.id, '-display', display, '_MOTIF_WM_HINTS', '_NET_WM_STATE']);
  // _MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = flags, functions, decorations, input mode, status
  const motif = /_MOTIF_WM_HINTS\([^)]*\) = ([0-9a-fx, ]+)/i.exec(stdout);
  const hints = motif ? motif[1].split(',').map((v) => Number(v.trim())) : [];
  const decorationsGiven = hints.length >= 3 && (hints[0] & 2) !== 0;
  const frameless = decorationsGiven && hints[2] === 0;
  return {
    ...window,
    frameless,
    maximized: /_NET_WM_STATE_MAXIMIZED/.test(stdout),
    fullscreen: /_NET_WM_STATE_FULLSCREEN/.test(stdout),
  };
}

export async function launchHost(options: HostOptions = {}): Promise<HostHandle> {
  const binary = host_binary();
  if (!existsSync(binary)) throw new Error(`no host at ${binary}: build it first (scripts/build.sh)`);
  const timeoutMs = options.timeoutMs ?? 30_000;
  const home = mkdtempSync(join(tmpdir(), 'zev-host-'));
  const runtimeDir = join(home, 'runtime');
  mkdirSync(runtimeDir, { mode: 0o700 });

  const cleanups: Array<() => Promise<void>> = [];
  const cleanup = async () => {
    for (const step of cleanups.reverse()) await step().catch(() => undefined);
    cleanups.length = 0;
    rmSync(home, { recursive: true, force: true });
  };

  try {
    const xvfb = await start_xvfb(options.screen ?? '1600x1000x24');
    cleanups.push(() => end_process(xvfb.process));
    const bus = await start_bus();
    cleanups.push(() => end_process(bus.process));
    await options.beforeLaunch?.({ display: xvfb.display, busAddress: bus.address });

    const debuggingPort = await free_port();
    const path = [...(options.pathPrepend ?? []), process.env.PATH ?? '/usr/bin:/bin'].join(':');
    const env: Record<string, string> = {
      PATH: path,
      HOME: home,
      USER: process.env.USER ?? 'root',
      LANG: process.env.LANG ?? 'C.UTF-8',
      DISPLAY: xvfb.display,
      DBUS_SESSION_BUS_ADDRESS: bus.address,
      XDG_RUNTIME_DIR: runtimeDir,
      XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CACHE_HOME: join(home, '.cache'),
      XDG_CONFIG_HOME: join(home, '.config'),
      QT_QPA_PLATFORM: 'xcb',
      QTWEBENGINE_REMOTE_DEBUGGING: String(debuggingPort),
      ...options.env,
    };
    if (process.getuid?.() === 0) {
      env.QTWEBENGINE_CHROMIUM_FLAGS = ['--no-sandbox --disable-gpu', options.env?.QTWEBENGINE_CHROMIUM_FLAGS ?? '']
        .join(' ')
        .trim();
    }

    const child = spawn(binary, options.args ?? [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
    child.stderr?.on('data', (chunk: Buffer) => (output += chunk.toString()));
    const exited = new Promise<number>((r) => child.once('exit', () => r(exit_code_of(child) ?? -1)));
    cleanups.push(() => end_process(child));

    const target = await poll('the host page', timeoutMs, 100, async () => {
      if (!running(child)) throw new GiveUp(`the host exited with ${exit_code_of(child)}:\n${output}`);
      const pages = await list_pages(debuggingPort);
      return pages.find((t) => t.url.startsWith(LOCAL_ORIGIN) && t.webSocketDebuggerUrl);
    });
    const connection = await connect_page(target.webSocketDebuggerUrl!);
    cleanups.push(async () => connection.close());

    return {
      page: connection.page,
      display: xvfb.display,
      busAddress: bus.address,
      debuggingPort,
      home,
      pid: child.pid ?? -1,
      windows: () => x_windows(xvfb.display),
      window: async (title = 'ZEV') => {
        const found = await poll(`the X window "${title}"`, 10_000, 50, async () =>
          (await x_windows(xvfb.display)).find((w) => w.title === title),
        );
        return window_state(xvfb.display, found);
      },
      attach: async (match, ms = 10_000) => {
        const other = await poll('a matching page', ms, 50, async () =>
          (await list_pages(debuggingPort)).find((t) => t.webSocketDebuggerUrl && match(t)),
        );
        const attached = await connect_page(other.webSocketDebuggerUrl!);
        cleanups.push(async () => attached.close());
        return attached;
      },
      exitCode: () => exit_code_of(child),
      waitForExit: (ms = 10_000) =>
        Promise.race([
          exited,
          new Promise<number>((_, reject) => setTimeout(() => reject(new Error(`the host still runs after ${ms} ms`)), ms)),
        ]),
      output: () => output,
      stop: cleanup,
    };
  } catch (error) {
    await cleanup();
    throw error;
  }
}
