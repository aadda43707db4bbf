import { describe, expect, it, vi } from 'vitest';
import type { HostImage } from '../../host';
import { set_app_badge } from './appBadge';
import { badge_font, badge_text, draw_badge_png } from './badgePng';
import { newest_wins } from './newestWins';
import { OVERLAY_FAILED_TEXT, create_taskbar_badge, type TaskbarBadgeEnv } from './taskbarBadge';
import { create_tray_unread } from './trayUnread';

/** A promise the test settles by hand. */
function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('newest_wins', () => {
  it('runs one update at a time and applies only the newest of those that waited', async () => {
    const applied: number[] = [];
    const calls: Array<ReturnType<typeof deferred>> = [];
    const queue = newest_wins(async (value: number) => {
      applied.push(value);
      const call = deferred();
      calls.push(call);
      await call.promise;
    });
    const done = queue.push(5);
    void queue.push(3);
    void queue.push(0);
    expect(applied).toEqual([5]);
    calls[0].resolve();
    await vi.waitFor(() => expect(applied).toEqual([5, 0]));
    calls[1].resolve();
    await done;
    expect(applied).toEqual([5, 0]);
  });

  it('goes on with the next value after a failed update', async () => {
    const applied: number[] = [];
    const queue = newest_wins(async (value: number) => {
      applied.push(value);
      if (value === 1) throw new Error('refused');
    });
    const first = queue.push(1);
    const second = queue.push(2);
    await Promise.all([first, second]);
    expect(applied).toEqual([1, 2]);
    await queue.push(3);
    expect(applied).toEqual([1, 2, 3]);
  });
});

describe('badge picture', () => {
  it.each([
    [1, '1', 6.72],
    [9, '9', 6.72],
    [10, '10', 5.44],
    [99, '99', 5.44],
    [100, '99+', 4.48],
    [5000, '99+', 4.48],
  ])('count %i reads "%s" at %f px', (count, text, size) => {
    expect(badge_text(count)).toBe(text);
    expect(badge_font(text)).toBe(`bold ${size}px system-ui,Segoe UI,sans-serif`);
  });

  it('draws a red circle in the lower right corner with the text on its centre', async () => {
    const ops: string[] = [];
    const context = {
      clearRect: (...a: number[]) => ops.push(`clear ${a.join(',')}`),
      beginPath: () => undefined,
      arc: (x: number, y: number, r: number) => ops.push(`arc ${x.toFixed(2)},${y.toFixed(2)} r${r.toFixed(2)}`),
      fill: () => ops.push('fill'),
      fillText: (text: string, x: number, y: number) => ops.push(`text ${text} ${x.toFixed(2)},${y.toFixed(2)}`),
      set fillStyle(value: string) {
        ops.push(`colour ${value}`);
      },
      font: '',
      textAlign: '',
      textBaseline: '',
    };
    const canvas = {
      width: 0,
      height: 0,
      getContext: () => context,
      toBlob: (done: (blob: Blob | null) => void, type: string) => done(new Blob([new Uint8Array([1, 2, 3])], { type })),
    };
    const bytes = await draw_badge_png(42, () => canvas as unknown as HTMLCanvasElement);
    expect([canvas.width, canvas.height]).toEqual([16, 16]);
    expect(ops).toEqual(['clear 0,0,16,16', 'arc 11.52,11.52 r4.48', 'colour #c62828', 'fill', 'colour #ffffff', 'text 42 11.52,11.52']);
    expect(context.font).toBe('bold 5.44px system-ui,Segoe UI,sans-serif');
    expect([...bytes]).toEqual([1, 2, 3]);
  });

  it.each([
    ['no 2-D context', { getContext: () => null, toBlob: () => undefined }, 'no canvas 2d'],
    ['no encoded picture', { getContext: () => ({ clearRect() {}, beginPath() {}, arc() {}, fill() {}, fillText() {} }), toBlob: (done: (b: null) => void) => done(null) }, 'toBlob'],
  ])('fails with %s', async (_name, canvas, message) => {
    await expect(draw_badge_png(1, () => canvas as unknown as HTMLCanvasElement)).rejects.toThrow(message);
  });
});

function badge_env(overrides: Partial<TaskbarBadgeEnv> = {}) {
  const overlay: Array<number | null> = [];
  const closed: number[] = [];
  const warnings: string[] = [];
  let nextRid = 1;
  const env: TaskbarBadgeEnv = {
    isDesktop: () => true,
    userAgent: () => 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) QtWebEngine/6.4.2',
    drawPng: async (count) => new Uint8Array([count]),
    imageFromBytes: async () => {
      const rid = nextRid++;
      return { rid, close: async () => void closed.push(rid) } satisfies HostImage;
    },
    setOverlayIcon: async (image) => void overlay.push(image ? image.rid : null),
    warn: (message) => void warnings.push(message),
    ...overrides,
  };
  return { env, overlay, closed, warnings };
}

describe('taskbar badge', () => {
  it('draws a count, clears the overlay for zero or less, and releases each picture', async () => {
    const t = badge_env();
    const badge = create_taskbar_badge(t.env);
    await badge.set(3);
    await badge.set(0);
    await badge.set(-2);
    expect(t.overlay).toEqual([1, null, null]);
    await vi.waitFor(() => expect(t.closed).toEqual([1]));
  });

  it.each([
    ['outside the desktop host', { isDesktop: () => false }],
    ['on a user agent without Windows', { userAgent: () => 'Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2' }],
  ])('does nothing %s', async (_name, overrides) => {
    const t = badge_env(overrides);
    await create_taskbar_badge(t.env).set(4);
    expect(t.overlay).toEqual([]);
  });

  it('warns about the first failure of the page only', async () => {
    const t = badge_env({ setOverlayIcon: async () => Promise.reject(new Error('no permission')) });
    const badge = create_taskbar_badge(t.env);
    await badge.set(1);
    await badge.set(0);
    await badge.set(2);
    expect(t.warnings).toEqual([OVERLAY_FAILED_TEXT]);
  });

  it('leaves the newest count on the taskbar when a quick change overtakes a slow one', async () => {
    const slow = deferred();
    const t = badge_env();
    const env = { ...t.env, drawPng: (count: number) => (count === 5 ? slow.promise.then(() => new Uint8Array([5])) : t.env.drawPng(count)) };
    const badge = create_taskbar_badge(env);
    const first = badge.set(5);
    void badge.set(7);
    const last = badge.set(0);
    slow.resolve();
    await Promise.all([first, last]);
    expect(t.overlay).toEqual([1, null]);
  });
});

describe('tray count', () => {
  it('hands whole, non-negative counts to the host and swallows its failures', async () => {
    const sent: number[] = [];
    const tray = create_tray_unread({
      isDesktop: () => true,
      setTrayUnread: async (count) => {
        sent.push(count);
        if (count === 0) throw new Error('closed window');
      },
    });
    await tray.update(4.7);
    await tray.update(-3);
    await tray.update(2 ** 40);
    expect(sent).toEqual([4, 0, 0xffffffff]);
  });

  it('sends nothing outside the desktop host', async () => {
    const setTrayUnread = vi.fn(async () => undefined);
    await create_tray_unread({ isDesktop: () => false, setTrayUnread }).update(3);
    expect(setTrayUnread).not.toHaveBeenCalled();
  });
});

describe('application badge', () => {
  it('sets a count, clears at zero and ignores a refusing browser', async () => {
    const calls: string[] = [];
    const nav = {
      setAppBadge: async (count?: number) => void calls.push(`set ${count}`),
      clearAppBadge: async () => void calls.push('clear'),
    };
    await set_app_badge(6, nav);
    await set_app_badge(0, nav);
    await set_app_badge(1, { setAppBadge: () => Promise.reject(new Error('not installed')) });
    await set_app_badge(1, undefined);
    expect(calls).toEqual(['set 6', 'clear']);
  });
});
