import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CALL_TIMEOUT_MS } from './bridge';
import {
  HostError,
  NO_BRIDGE_MESSAGE,
  WINDOW_RESIZE_EVENT,
  base64_to_bytes,
  bytes_to_base64,
  check_update,
  create_fake_host,
  has_host_bridge,
  host_fetch,
  image_from_bytes,
  invoke,
  listen,
  main_window,
  save_dialog,
  write_file,
  type FakeHost,
  type UpdateProgressEvent,
} from './index';
import { BODY_PIECE_BYTES } from './httpBody';

// The page reads body addresses with XMLHttpRequest; here it answers from a table, and an
// address that is not in it fails as a broken body does.
function stub_body_addresses(bodies: Record<string, Uint8Array>) {
  const opened: string[] = [];
  class FakeXhr {
    responseType = '';
    response: ArrayBuffer | null = null;
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    onabort: (() => void) | null = null;
    private url = '';
    open(_method: string, url: string) {
      this.url = url;
      opened.push(url);
    }
    send() {
      const body = bodies[this.url];
      setTimeout(() => {
        if (!body) return this.onerror?.();
        this.response = body.slice().buffer;
        this.onload?.();
      }, 0);
    }
    abort() {
      this.onabort?.();
    }
  }
  vi.stubGlobal('XMLHttpRequest', FakeXhr);
  return { opened };
}

describe('bytes over the bridge', () => {
  it.each([
    ['empty', new Uint8Array(0)],
    ['one byte', new Uint8Array([0xff])],
    ['two bytes', new Uint8Array([0, 1])],
    ['every byte value', Uint8Array.from({ length: 256 }, (_, i) => i)],
    // Crosses the slice boundary with a length that is not a multiple of 3.
    ['several slices', Uint8Array.from({ length: 0x8000 * 3 * 2 + 5 }, (_, i) => (i * 7) & 0xff)],
  ])('round-trips %s', (_name, bytes) => {
    const text = bytes_to_base64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString('base64'));
    // Buffer comparison: a deep equality walk over 190 kB takes seconds on a loaded machine.
    const decoded = base64_to_bytes(text);
    expect(decoded).toBeInstanceOf(Uint8Array);
    expect(Buffer.compare(Buffer.from(decoded), Buffer.from(bytes))).toBe(0);
  });

  it('takes an ArrayBuffer as well', () => {
    expect(bytes_to_base64(new Uint8Array([104, 105]).buffer)).toBe('aGk=');
  });
});

describe('without the desktop host', () => {
  it('rejects calls and listening with a clear error', async () => {
    expect(has_host_bridge()).toBe(false);
    await expect(invoke('plugin:window|minimize')).rejects.toThrow(NO_BRIDGE_MESSAGE);
    await expect(listen('x', () => undefined)).rejects.toBeInstanceOf(HostError);
  });
});

describe('with the host bridge', () => {
  let host: FakeHost;

  beforeEach(() => {
    host = create_fake_host().install();
  });
  afterEach(() => {
    host.uninstall();
    vi.unstubAllGlobals();
  });

  it('passes arguments and turns a refusal into a HostError with the host text', async () => {
    host.on('plugin:window|is_maximized', () => true);
    expect(await invoke('plugin:window|is_maximized')).toBe(true);
    host.on('plugin:window|set_title', () => {
      throw 'plugin:window|set_title not allowed: the command is not on the permission list';
    });
    const refusal = invoke('plugin:window|set_title', { title: 'x' });
    await expect(refusal).rejects.toMatchObject({
      name: 'HostError',
      command: 'plugin:window|set_title',
      message: 'plugin:window|set_title not allowed: the command is not on the permission list',
    });
    expect(host.calls.map((c) => c.command)).toEqual(['plugin:window|is_maximized', 'plugin:window|set_title']);
  });

  it('window buttons ask the window commands', async () => {
    for (const command of ['minimize', 'toggle_maximize', 'close']) host.on(`plugin:window|${command}`, () => null);
    await main_window.minimize();
    await main_window.toggle_maximize();
    await main_window.close();
    expect(host.calls.map((c) => c.command)).toEqual([
      'plugin:window|minimize',
      'plugin:window|toggle_maximize',
      'plugin:window|close',
    ]);
  });

  it('resize events reach the handler until it unsubscribes', async () => {
    const sizes: number[] = [];
    const stop = await main_window.on_resized((size) => sizes.push(size.width));
    host.emit(WINDOW_RESIZE_EVENT, { width: 1200, height: 800 });
    stop();
    host.emit(WINDOW_RESIZE_EVENT, { width: 900, height: 800 });
    expect(sizes).toEqual([1200]);
    expect(host.listener_count(WINDOW_RESIZE_EVENT)).toBe(0);
  });

  it('sets and clears the overlay badge with a host image', async () => {
    host.on('plugin:image|from_bytes', (args) => (args.bytes === 'iVBORw==' ? 7 : 0));
    host.on('plugin:window|set_overlay_icon', () => null);
    host.on('plugin:resources|close', () => null);
    const image = await image_from_bytes(new Uint8Array([0x89, 0x50, 0x4e, 0x47]));
    await main_window.set_overlay_icon(image);
    await image.close();
    await main_window.set_overlay_icon(null);
    expect(host.calls.slice(1)).toEqual([
      { command: 'plugin:window|set_overlay_icon', args: { value: 7 } },
      { command: 'plugin:resources|close', args: { rid: 7 } },
      { command: 'plugin:window|set_overlay_icon', args: { value: null } },
    ]);
  });

  it('saves through the dialog and the file write; a closed dialog is null', async () => {
    host.on('plugin:dialog|save', (args) => (args.defaultPath === 'keys.json' ? '/home/u/Documents/keys.json' : null));
    host.on('plugin:fs|write_file', () => null);
    const path = await save_dialog({ title: 'Сохранить файл', defaultPath: 'keys.json' });
    expect(path).toBe('/home/u/Documents/keys.json');
    await write_file(path!, new TextEncoder().encode('{}'));
    expect(host.calls[1]).toEqual({
      command: 'plugin:fs|write_file',
      args: { path: '/home/u/Documents/keys.json', data: 'e30=' },
    });
    expect(await save_dialog({ defaultPath: 'other.txt' })).toBeNull();
  });

  it('host_fetch sends the body in pieces and reads the answer from its body address', async () => {
    const body = Uint8Array.from({ length: BODY_PIECE_BYTES * 2 + 5 }, (_, i) => (i * 7) & 0xff);
    const received: Uint8Array[] = [];
    host
      .on('plugin:http|fetch', () => 3)
      .on('plugin:http|fetch_send', (args) => {
        received.push(base64_to_bytes(String(args.body)));
        const total = received.reduce((sum, piece) => sum + piece.length, 0);
        return total < body.length ? null : { status: 201, statusText: 'Created', url: 'u', headers: [['etag', 'x']], rid: 4 };
      })
      .on('plugin:http|fetch_read_body', (args) => (args.rid === 4 ? { url: 'zev-body:t0k3n' } : null));
    const xhr = stub_body_addresses({ 'zev-body:t0k3n': new TextEncoder().encode('hello') });
    const response = await host_fetch('https://127.0.0.1:8788/_storage/a', {
      method: 'PUT',
      headers: { 'Content-Type': 'application/octet-stream' },
      body,
    });
    expect(response).toMatchObject({ ok: true, status: 201 });
    expect(host.calls[0].args).toEqual({
      url: 'https://127.0.0.1:8788/_storage/a',
      method: 'PUT',
      headers: [['Content-Type', 'application/octet-stream']],
      bodyLength: body.length,
    });
    expect(received.map((piece) => piece.length)).toEqual([BODY_PIECE_BYTES, BODY_PIECE_BYTES, 5]);
    expect(Buffer.compare(Buffer.concat(received), Buffer.from(body))).toBe(0);
    expect(await response.text()).toBe('hello');
    expect(xhr.opened).toEqual(['zev-body:t0k3n']);
    await expect(response.bytes()).rejects.toThrow();
  });

  it('host_fetch stops sending when the storage answers before the body is through', async () => {
    host
      .on('plugin:http|fetch', () => 3)
      .on('plugin:http|fetch_send', () => ({ status: 413, statusText: 'Too Large', url: 'u', headers: [], rid: 4 }));
    const response = await host_fetch('https://127.0.0.1:8788/_storage/a', {
      method: 'PUT',
      body: new Uint8Array(BODY_PIECE_BYTES * 3),
    });
    expect(response.status).toBe(413);
    expect(host.calls.filter((c) => c.command === 'plugin:http|fetch_send')).toHaveLength(1);
  });

  it('host_fetch without a body sends once; a broken body read rejects', async () => {
    host
      .on('plugin:http|fetch', () => 1)
      .on('plugin:http|fetch_send', () => ({ status: 200, statusText: 'OK', url: 'u', headers: [], rid: 2 }))
      .on('plugin:http|fetch_read_body', () => ({ url: 'zev-body:gone' }));
    stub_body_addresses({});
    const response = await host_fetch('https://127.0.0.1:8788/x');
    expect(host.calls.find((c) => c.command === 'plugin:http|fetch_send')?.args).toEqual({ rid: 1 });
    await expect(response.bytes()).rejects.toMatchObject({ name: 'HostError' });
  });

  it('host_fetch reports a storage refusal as a non-ok answer and an abort as AbortError', async () => {
    host.on('plugin:http|fetch', () => 1).on('plugin:http|fetch_cancel', () => null);
    host.on('plugin:http|fetch_send', () => ({ status: 403, statusText: 'Forbidden', url: 'u', headers: [], rid: 2 }));
    expect((await host_fetch('https://127.0.0.1:8788/x')).ok).toBe(false);

    let finish: (value: unknown) => void = () => undefined;
    host.on('plugin:http|fetch_send', () => new Promise((resolve) => (finish = resolve)));
    const controller = new AbortController();
    const pending = host_fetch('https://127.0.0.1:8788/x', { signal: controller.signal });
    await new Promise((resolve) => setTimeout(resolve, 0));
    controller.abort();
    await new Promise((resolve) => setTimeout(resolve, 0));
    finish(Promise.reject('request cancelled'));
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(host.calls.some((c) => c.command === 'plugin:http|fetch_cancel')).toBe(true);
  });

  it('the updater reports progress on its own channel and stops listening afterwards', async () => {
    host.on('plugin:updater|check', () => ({
      rid: 9,
      version: '4.3.0',
      currentVersion: '4.2.18',
      body: 'notes',
      date: '2026-12-16',
    }));
    host.on('plugin:updater|download_and_install', (args) => {
      const channel = String(args.channel);
      host.emit(channel, { event: 'Started', data: { contentLength: 10 } });
      host.emit(channel, { event: 'Progress', data: { chunkLength: 10 } });
      host.emit(channel, { event: 'Finished' });
      return null;
    });
    const update = await check_update();
    expect(update?.version).toBe('4.3.0');
    const events: UpdateProgressEvent['event'][] = [];
    await update!.download_and_install((event) => events.push(event.event));
    expect(events).toEqual(['Started', 'Progress', 'Finished']);
    const channel = String(host.calls[1].args.channel);
    expect(channel).toMatch(/^updater:\/\/progress\//);
    expect(host.listener_count(channel)).toBe(0);
  });

  it('no update is null', async () => {
    host.on('plugin:updater|check', () => null);
    expect(await check_update()).toBeNull();
  });
});

describe('a call the host never answers', () => {
  let host: FakeHost;

  beforeEach(() => {
    vi.useFakeTimers();
    host = create_fake_host().install();
  });
  afterEach(() => {
    host.uninstall();
    vi.useRealTimers();
  });

  const never = () => new Promise<never>(() => undefined);

  it('fails after the time-out with a HostError naming the command', async () => {
    host.on('plugin:notification|notify', never);
    const outcome = invoke('plugin:notification|notify', { title: 't' }).then(
      () => 'resolved',
      (error: unknown) => error,
    );
    await vi.advanceTimersByTimeAsync(CALL_TIMEOUT_MS - 1);
    await vi.advanceTimersByTimeAsync(1);
    const error = await outcome;
    expect(error).toBeInstanceOf(HostError);
    expect((error as HostError).command).toBe('plugin:notification|notify');
    expect((error as HostError).message).toContain('did not answer');
  });

  it('waits much longer for the save dialog, where a person decides', async () => {
    let settled = false;
    host.on('plugin:dialog|save', never);
    void save_dialog().catch(() => undefined).finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(20 * 60_000);
    expect(settled).toBe(true);
  });

  it('leaves no timer behind once the host answered', async () => {
    host.on('plugin:window|minimize', () => null);
    await main_window.minimize();
    expect(vi.getTimerCount()).toBe(0);
  });
});
