// The window service inside the real host: the title bar's commands, the resize event, the drag
// areas and the overlay badge.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { host_binary, launchHost, type HostHandle } from '../support/host';
import { callBridge, type CallOutcome } from './bridgeCall';

let host: HostHandle;
let windowServiceMissing = false;

function call(command: string, args: Record<string, unknown> = {}): Promise<CallOutcome> {
  return callBridge(host, command, args);
}

async function isMaximized(): Promise<boolean> {
  const outcome = await call('plugin:window|is_maximized');
  if (!outcome.ok) throw new Error(outcome.error);
  return outcome.value as boolean;
}

async function waitUntil(what: string, probe: () => Promise<boolean>, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await probe())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

beforeAll(async () => {
  if (!existsSync(host_binary())) return;
  host = await launchHost();
  await host.page.waitFor(() => typeof (window as unknown as { __ZEV_HOST__?: unknown }).__ZEV_HOST__ === 'object', {
    timeoutMs: 20_000,
  });
  // Until the framework registers its window service, its commands are unknown names.
  const probe = await call('plugin:window|is_maximized');
  windowServiceMissing = !probe.ok && /not found/.test(probe.error);
  if (windowServiceMissing) {
    console.warn('the framework does not register the window, image and resources services (services::create_core_services)');
  }
}, 120_000);

afterAll(async () => {
  await host?.stop();
});

describe.skipIf(!existsSync(host_binary()))('the window service in the desktop host', () => {
  it('toggles maximise and tells listeners about the resize', async ({ skip }) => {
    if (windowServiceMissing) skip();
    await host.page.evaluate(() => {
      const page = window as unknown as {
        __ZEV_HOST__: { listen(e: string, h: (m: { payload: unknown }) => void): Promise<unknown> };
        __resizes: unknown[];
      };
      page.__resizes = [];
      return page.__ZEV_HOST__.listen('zev://resize', (message) => page.__resizes.push(message.payload));
    });
    expect(await isMaximized()).toBe(false);
    expect((await call('plugin:window|toggle_maximize')).ok).toBe(true);
    // Qt's own state: Xvfb runs no window manager that would mark the X window maximised.
    await waitUntil('the window to maximise', isMaximized);
    await host.page.waitFor(() => (window as unknown as { __resizes: unknown[] }).__resizes.length > 0);
    const size = await host.page.evaluate(
      () => (window as unknown as { __resizes: { width: number; height: number }[] }).__resizes.at(-1),
    );
    expect(size).toEqual({ width: expect.any(Number), height: expect.any(Number) });
    expect((await call('plugin:window|toggle_maximize')).ok).toBe(true);
    await waitUntil('the window to restore', async () => !(await isMaximized()));
  });

  it('a double click on a drag area toggles maximise; on a "false" area it does not', async ({ skip }) => {
    if (windowServiceMissing) skip();
    const [inside, exempt] = await host.page.evaluate(() => {
      const bar = document.createElement('div');
      bar.setAttribute('data-zev-drag-region', '');
      bar.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:30px;z-index:99999';
      const button = document.createElement('button');
      button.setAttribute('data-zev-drag-region', 'false');
      button.style.cssText = 'position:absolute;left:300px;top:0;width:60px;height:30px';
      bar.appendChild(button);
      document.body.appendChild(bar);
      return [
        [100, 15],
        [330, 15],
      ];
    });
    const doubleClick = async ([x, y]: number[]) => {
      for (const clickCount of [1, 2]) {
        await host.page.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount });
        await host.page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount });
      }
    };
    await doubleClick(exempt);
    expect(await isMaximized()).toBe(false);
    await doubleClick(inside);
    await waitUntil('the drag area to maximise the window', isMaximized);
    await doubleClick(inside);
    await waitUntil('the drag area to restore the window', async () => !(await isMaximized()));
  });

  it('sets and clears the overlay badge from an image the page made', async ({ skip }) => {
    if (windowServiceMissing) skip();
    const rid = await host.page.evaluate(async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 16;
      canvas.height = 16;
      const context = canvas.getContext('2d')!;
      context.fillStyle = '#c62828';
      context.beginPath();
      context.arc(11.52, 11.52, 4.48, 0, Math.PI * 2);
      context.fill();
      const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), 'image/png', 1));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const bridge = (window as unknown as { __ZEV_HOST__: { invoke(c: string, a: unknown): Promise<unknown> } })
        .__ZEV_HOST__;
      return bridge.invoke('plugin:image|from_bytes', { bytes: btoa(String.fromCharCode(...bytes)) });
    });
    expect(typeof rid).toBe('number');
    expect(await call('plugin:window|set_overlay_icon', { value: rid })).toEqual({ ok: true, value: null });
    expect(await call('plugin:window|set_overlay_icon', { value: null })).toEqual({ ok: true, value: null });
    expect(await call('plugin:resources|close', { rid })).toEqual({ ok: true, value: null });
    expect((await call('plugin:window|set_overlay_icon', { value: rid })).ok).toBe(false);
    expect((await call('plugin:image|from_bytes', { bytes: btoa('not an image') })).ok).toBe(false);
  });

  it('answers window commands the host does not carry out as not supported, and refuses setters', async ({ skip }) => {
    if (windowServiceMissing) skip();
    expect(await call('plugin:window|scale_factor')).toEqual({ ok: false, error: expect.stringContaining('not supported') });
    expect(await call('plugin:window|set_size', { width: 1, height: 1 })).toEqual({
      ok: false,
      error: expect.stringContaining('not on the permission list'),
    });
  });
});
