// The built desktop host for benchmarks that measure inside its web view: the build's paths and
// origin, the environment of one run (a fresh HOME, the private desktop, a DevTools port), and a
// small DevTools client (Playwright's attach does not speak to the web view's Chromium 102).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { sleep } from './desktop-session.mjs';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const WebSocket = createRequire(join(root, 'web', 'package.json'))('ws');

export const buildDir = process.env.ZEV_BUILD_DIR || join(root, 'build');
export const hostBinary = join(buildDir, 'host', 'zev-desktop');

/** A value of the build's CMake cache, or undefined. */
export function cacheValue(name) {
  const cache = readFileSync(join(buildDir, 'CMakeCache.txt'), 'utf8');
  const match = new RegExp(`^${name}:[A-Z]+=(.*)$`, 'm').exec(cache);
  return match ? match[1] : undefined;
}

/** The web build the host embeds. */
export const webDist = () => cacheValue('ZEV_WEB_DIST') || join(root, 'web', 'dist');

/** The origin the host serves the app on: its scheme and the host name of the build settings. */
export function desktopOrigin() {
  const file = JSON.parse(readFileSync(join(root, 'config', 'build-settings.json'), 'utf8'));
  const profile = process.env.ZEV_PROFILE || cacheValue('ZEV_PROFILE') || file.profile;
  return `zev://${file.profiles[profile].desktop_origin_host}/`;
}

/** The environment of a windowed Qt WebEngine program on `desktop`, with everything it writes under `home`. */
export function hostEnv(desktop, home, debuggingPort) {
  return {
    PATH: process.env.PATH, HOME: home, DISPLAY: desktop.display, LANG: 'C.UTF-8', DBUS_SESSION_BUS_ADDRESS: desktop.busAddress,
    XDG_RUNTIME_DIR: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'), XDG_CONFIG_HOME: join(home, 'config'),
    QT_QPA_PLATFORM: 'xcb', QTWEBENGINE_REMOTE_DEBUGGING: String(debuggingPort),
    QTWEBENGINE_CHROMIUM_FLAGS: process.getuid() === 0 ? '--no-sandbox --disable-gpu' : '--disable-gpu',
  };
}

/** The DevTools target of the first page whose address starts with `urlPrefix`. */
export async function pageTarget(port, urlPrefix, child, deadline) {
  for (;;) {
    if (child.exitCode !== null) throw new Error(`exited with ${child.exitCode}`);
    if (Date.now() > deadline) throw new Error(`no page on ${urlPrefix}`);
    try {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      const target = list.find((t) => t.type === 'page' && t.url.startsWith(urlPrefix) && t.webSocketDebuggerUrl);
      if (target) return target;
    } catch {
      /* not listening yet */
    }
    await sleep(25);
  }
}

/**
 * A DevTools session on one page: send(method, params), evaluate(expression) (awaits a promise,
 * returns the value as JSON, throws what the page threw), on(event, handler), close().
 */
export async function connectPage(webSocketDebuggerUrl) {
  const socket = new WebSocket(webSocketDebuggerUrl, { perMessageDeflate: false });
  await new Promise((res, rej) => (socket.once('open', res), socket.once('error', rej)));
  let nextId = 0;
  const pending = new Map();
  const listeners = new Map();
  socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    if (message.id === undefined) return listeners.get(message.method)?.(message.params);
    const call = pending.get(message.id);
    pending.delete(message.id);
    if (message.error) call?.reject(new Error(`${call.method}: ${message.error.message}`));
    else call?.resolve(message.result);
  });
  socket.on('close', () => {
    for (const call of pending.values()) call.reject(new Error(`${call.method}: the DevTools connection closed`));
    pending.clear();
  });
  const send = (method, params = {}) =>
    new Promise((res, rej) => {
      const id = ++nextId;
      pending.set(id, { method, resolve: res, reject: rej });
      socket.send(JSON.stringify({ id, method, params }));
    });
  const evaluate = async (expression) => {
    const answer = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (answer.exceptionDetails) throw new Error(answer.exceptionDetails.exception?.description ?? answer.exceptionDetails.text);
    return answer.result.value;
  };
  return {
    send,
    evaluate,
    on: (event, handler) => listeners.set(event, handler),
    close: () => socket.close(),
  };
}
