// The update banner inside the real desktop host, against the local service's update feed on
// the build's update origin: a newer signed build of the host is offered, downloads with a
// progress line, is handed to its installer and the host comes back as the new version; a
// package signed with another key, or altered after signing, is refused with the updater's text
// and runs nothing; an offer that goes away takes its banner and its host handle with it.
// The old program leaves to the installer and the installer starts the new one, as on Windows;
// the new one is reached on the same DevTools port, which it inherits with the environment.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../buildSettings';
import { callBridge } from '../host-bridge/bridgeCall';
import { devCertificate } from '../support/devCertificate';
import { host_binary, launchHost, LOCAL_ORIGIN, type HostHandle, type HostPage } from '../support/host';
import { startLocalService, type LocalService } from '../support/localService';
import { click_button, fill } from '../support/pageInput';
import {
  dev_update_key,
  devkey_tool,
  generate_key,
  INSTALL_FOLDER,
  marker_package,
  newer_host_package,
} from '../support/updatePackage';

const settings = loadBuildSettings();
const apiOrigin = new URL(settings.api_origin);
const updateOrigin = new URL(settings.update_origin);
// The host reaches only its compiled-in origins: the local profile's loopback ones, with the
// development certificate, can be served by the local service.
const canRun =
  existsSync(host_binary()) && existsSync(devkey_tool()) && existsSync(dev_update_key()) && devCertificate() !== null &&
  updateOrigin.protocol === 'https:' && updateOrigin.hostname === '127.0.0.1' &&
  Number(updateOrigin.port) === Number(apiOrigin.port) + 1;

const NEWER = settings.version.replace(/\d+$/, (patch) => String(Number(patch) + 1).padStart(patch.length, '0'));

let scratch = '';
let service: LocalService | null = null;
let host: HostHandle | null = null;
let trustedKey = '';
const marker = () => join(scratch, 'package-ran');
const packages = () => join(service!.dataDir, 'static', 'updates');

type Banner = { text: string; error: string | null; progress: string | null; button: string | null; disabled: boolean } | null;

function banner_state(): Banner {
  const banner = document.querySelector('.banner--desktop-update');
  if (!banner) return null;
  const button = banner.querySelector<HTMLButtonElement>('.banner--push__actions button');
  return {
    text: banner.querySelector('.banner--desktop-update__text')?.textContent ?? '',
    error: banner.querySelector('.banner--push__err')?.textContent?.trim() ?? null,
    progress: banner.querySelector('.banner--desktop-update__progress')?.textContent ?? null,
    button: button?.textContent ?? null,
    disabled: button?.disabled ?? false,
  };
}

/** The page asks the updater a second after it comes back into view. */
function recheck(page: HostPage) {
  return page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
}

function banner_with(page: HostPage, version: string) {
  return page.waitFor((v: string) => (document.querySelector('.banner--desktop-update__text')?.textContent ?? '').includes(v), {
    timeoutMs: 20_000,
    args: [version],
  });
}

async function publish(file: string, version: string, notes = '') {
  await service!.control('/__test/updates', { desktop: { package: file, version, notes } });
}

/**
 * Watches the page's bridge traffic (the web channel under window.__ZEV_HOST__): how many update
 * checks the host answered, which update handles it gave out and which the page released.
 */
function tap_bridge() {
  type Transport = { send(message: string): void; onmessage(event: { data: unknown }): void };
  const w = window as unknown as { __updateTap?: TapState; qt: { webChannelTransport: Transport } };
  if (w.__updateTap) return;
  const tap: TapState = (w.__updateTap = { checks: 0, offered: [], released: [] });
  const transport = w.qt.webChannelTransport;
  const calls = new Map<number, string>();
  const send = transport.send.bind(transport);
  transport.send = (message: string) => {
    const call = JSON.parse(message) as { method?: string; args?: [number, string, { rid?: unknown }] };
    if (call.method === 'invoke' && call.args) {
      calls.set(call.args[0], call.args[1]);
      const rid = call.args[2]?.rid;
      if (call.args[1] === 'plugin:resources|close' && typeof rid === 'number') tap.released.push(rid);
    }
    send(message);
  };
  const receive = transport.onmessage;
  transport.onmessage = (event) => {
    const data = typeof event.data === 'string' ? event.data : JSON.stringify(event.data);
    const reply = JSON.parse(data) as { type?: number; args?: [number, boolean, string, string] };
    if (reply.type === 1 && Array.isArray(reply.args) && calls.get(reply.args[0]) === 'plugin:updater|check') {
      calls.delete(reply.args[0]);
      tap.checks += 1;
      const [value] = JSON.parse(reply.args[2] || '[null]') as Array<{ rid?: unknown } | null>;
      if (reply.args[1] && typeof value?.rid === 'number') tap.offered.push(value.rid);
    }
    receive(event);
  };
}

type TapState = { checks: number; offered: number[]; released: number[] };
function tap_state(): TapState {
  return (window as unknown as { __updateTap: TapState }).__updateTap;
}
const held = (tap: TapState) => tap.offered.filter((rid) => !tap.released.includes(rid));

async function sign_in(page: HostPage) {
  await page.waitFor(() => document.querySelector('[data-testid="welcome-screen"]') !== null, { timeoutMs: 30_000 });
  expect(await page.evaluate(click_button, 'Вход')).toBe(true);
  await page.waitFor(() => document.querySelector('input[name="email"]') !== null);
  expect(await page.evaluate(fill, 'email', 'updater@example.test')).toBe(true);
  expect(await page.evaluate(fill, 'password', 'updater-pass-1')).toBe(true);
  expect(await page.evaluate(click_button, 'Войти')).toBe(true);
  await page.waitFor(() => document.querySelector('main.shell--main') !== null, { timeoutMs: 30_000 });
}

async function install_refused(page: HostPage, expected: string) {
  expect(await page.evaluate(click_button, 'Обновить сейчас')).toBe(true);
  await page.waitFor(
    (text: string) => {
      const error = document.querySelector('.banner--desktop-update .banner--push__err')?.textContent?.trim();
      const button = document.querySelector<HTMLButtonElement>('.banner--desktop-update .banner--push__actions button');
      return error === text && button?.disabled === false;
    },
    { timeoutMs: 30_000, args: [expected] },
  );
  expect(await page.evaluate(banner_state)).toMatchObject({ error: expected, progress: null, button: 'Обновить сейчас' });
  expect(existsSync(marker())).toBe(false);
  expect(host!.exitCode()).toBeNull();
}

beforeAll(async () => {
  if (!canRun) return;
  scratch = mkdtempSync(join(tmpdir(), 'zev-updates-'));
  trustedKey = join(scratch, 'trusted.pub');
  copyFileSync(join(dev_update_key(), '..', 'update.pub'), trustedKey);
  const settingsFile = join(scratch, 'settings.json');
  writeFileSync(settingsFile, JSON.stringify({ update_key_file: trustedKey }));
  service = await startLocalService({ testMode: true, port: Number(apiOrigin.port), args: ['--settings', settingsFile] });
  await service.control('/__test/reset');
  mkdirSync(packages(), { recursive: true });
  await service.control('/__test/seed', {
    users: [{ username: 'updater', email: 'updater@example.test', password: 'updater-pass-1' }],
  });
  host = await launchHost();
  await sign_in(host.page);
  await host.page.evaluate(tap_bridge);
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe.skipIf(!canRun)('update banner in the desktop host', () => {
  it('shows no banner and asks for no handle while nothing newer is published', async () => {
    const page = host!.page;
    await recheck(page);
    await page.waitFor(() => (window as unknown as { __updateTap: TapState }).__updateTap.checks > 0, { timeoutMs: 20_000 });
    expect(await page.evaluate(banner_state)).toBeNull();
    expect(await page.evaluate(tap_state)).toMatchObject({ offered: [], released: [] });
  });

  it('refuses a package altered after signing, and one signed with another key; nothing runs', async () => {
    const page = host!.page;
    const altered = join(packages(), 'altered.run');
    marker_package({ marker: marker(), key: dev_update_key(), out: altered });
    await publish('altered.run', '4.3.0');
    await recheck(page);
    await banner_with(page, '4.3.0');
    writeFileSync(altered, readFileSync(altered, 'utf8').replace('echo ran', 'echo RAN'));
    await install_refused(page, "the update's signature does not match the package");

    // The feed trusts a key of its own now; the host still trusts only its build's key.
    const foreign = generate_key(join(scratch, 'foreign'));
    copyFileSync(foreign.pub, trustedKey);
    marker_package({ marker: marker(), key: foreign.key, out: join(packages(), 'foreign.run') });
    await publish('foreign.run', '4.3.1');
    await recheck(page);
    await banner_with(page, '4.3.1');
    await install_refused(page, "the update is signed with another key than this program's");
    copyFileSync(join(dev_update_key(), '..', 'update.pub'), trustedKey);
  });

  it('takes the banner away with the offer and releases every update handle', async () => {
    const page = host!.page;
    const before = await page.evaluate(tap_state);
    // The altered offer was released when the foreign one replaced it; the foreign one is held.
    expect(before.offered.length).toBeGreaterThanOrEqual(2);
    expect(held(before)).toHaveLength(1);
    await service!.control('/__test/updates', { desktop: null });
    await recheck(page);
    await page.waitFor(() => document.querySelector('.banner--desktop-update') === null, { timeoutMs: 20_000 });
    await expect.poll(async () => held(await page.evaluate(tap_state)), { timeout: 10_000 }).toEqual([]);
  });

  it('installs a newer signed build with a progress line and restarts into it', async () => {
    const page = host!.page;
    const file = `zev-desktop-${NEWER}.run`;
    newer_host_package({
      host: host_binary(),
      fromVersion: settings.version,
      toVersion: NEWER,
      identifier: settings.app_identifier,
      key: dev_update_key(),
      out: join(packages(), file),
    });
    await publish(file, NEWER, 'Исправления и защита');
    await recheck(page);
    await banner_with(page, NEWER);
    expect((await page.evaluate(banner_state))!.text).toContain('Исправления и защита');

    // The page goes away with the old program: its progress lines are reported as they appear.
    const progress: string[] = [];
    await page.send('Runtime.enable');
    page.on('Runtime.consoleAPICalled', (event) => {
      const [first, second] = (event.args as Array<{ value?: unknown }>) ?? [];
      if (first?.value === 'update-progress' && typeof second?.value === 'string') progress.push(second.value);
    });
    await page.evaluate(() => {
      let last = '';
      new MutationObserver(() => {
        const line = document.querySelector('.banner--desktop-update__progress')?.textContent ?? '';
        const button = document.querySelector('.banner--push__actions button')?.textContent ?? '';
        const seen = `${line}|${button}`;
        if (line && seen !== last) console.log('update-progress', (last = seen));
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    expect(await page.evaluate(click_button, 'Обновить сейчас')).toBe(true);
    expect(await host!.waitForExit(60_000)).toBe(0);

    const home = host!.home;
    const startedPid = join(home, '.local', 'share', INSTALL_FOLDER, 'started.pid');
    await expect.poll(() => existsSync(startedPid), { timeout: 20_000 }).toBe(true);
    const pid = Number(readFileSync(startedPid, 'utf8').trim());
    try {
      expect(readlinkSync(`/proc/${pid}/exe`)).toBe(join(home, '.local', 'share', INSTALL_FOLDER, 'zev-desktop'));
      // How many lines the page paints before it goes depends on the machine; each must be a
      // progress line of the installing banner, and the percent never goes back.
      expect(progress.length).toBeGreaterThan(0);
      for (const seen of progress) expect(seen).toMatch(/^Загрузка…( \d{1,3}%)?\|Устанавливается…$/);
      const percents = progress.map((seen) => /(\d+)%/.exec(seen)?.[1]).filter(Boolean).map(Number);
      expect(percents).toEqual([...percents].sort((a, b) => a - b));

      const relaunched = await host!.attach((target) => target.url.startsWith(LOCAL_ORIGIN) && target.type === 'page', 60_000);
      await relaunched.page.waitFor(() => document.querySelector('main.shell--main') !== null, { timeoutMs: 60_000 });
      // The new build asks as itself: the package it came from is no longer newer.
      expect(await callBridge({ ...host!, page: relaunched.page }, 'plugin:updater|check')).toEqual({ ok: true, value: null });
      expect(await relaunched.page.evaluate(banner_state)).toBeNull();
    } finally {
      await end(pid);
    }
  }, 180_000);
});

/** Ends the relaunched host, which the launcher does not know, before its display goes. */
async function end(pid: number) {
  const alive = () => {
    try {
      return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch {
      return false;
    }
  };
  if (!alive()) return;
  process.kill(pid, 'SIGTERM');
  const deadline = Date.now() + 10_000;
  while (alive() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  if (alive()) process.kill(pid, 'SIGKILL');
}
