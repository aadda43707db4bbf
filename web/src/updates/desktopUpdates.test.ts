// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { schedule_update_checks } from './checkSchedule';
import { create_desktop_updates, type DesktopUpdate, type DesktopUpdateEvent, type DesktopUpdatePort } from './desktopUpdates';
import { DESKTOP_SNOOZE_KEY } from './snooze';

type FakeUpdate = DesktopUpdate & { closed: number; finish(): void; fail(error: unknown): void; emit(e: DesktopUpdateEvent): void };

function fake_update(version: string, body = ''): FakeUpdate {
  let on_event: (e: DesktopUpdateEvent) => void = () => undefined;
  let settle: { resolve(): void; reject(e: unknown): void } | null = null;
  const update: FakeUpdate = {
    version,
    body,
    date: '2026-12-16T10:00:00Z',
    currentVersion: '4.2.18',
    closed: 0,
    close: async () => {
      update.closed += 1;
    },
    download_and_install: (listener) => {
      on_event = listener;
      return new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
    },
    emit: (e) => on_event(e),
    finish: () => settle!.resolve(),
    fail: (error) => settle!.reject(error),
  };
  return update;
}

function setup() {
  const answers: Array<(value: DesktopUpdate | null) => void> = [];
  const failures: Array<(error: unknown) => void> = [];
  const port = {
    check: vi.fn(
      () =>
        new Promise<DesktopUpdate | null>((resolve, reject) => {
          answers.push(resolve);
          failures.push(reject);
        }),
    ),
    restart: vi.fn(async () => undefined),
    now: () => Date.now(),
    warn: vi.fn<(...args: unknown[]) => void>(),
  } satisfies DesktopUpdatePort;
  const updates = create_desktop_updates(port);
  const answer = async (value: DesktopUpdate | null) => {
    answers.shift()!(value);
    failures.shift();
    await vi.advanceTimersByTimeAsync(0);
  };
  const fail = async (error: unknown) => {
    failures.shift()!(error);
    answers.shift();
    await vi.advanceTimersByTimeAsync(0);
  };
  return { port, updates, answer, fail, state: () => updates.store.get() };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-12-16T12:00:00Z'));
  sessionStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('desktop update checks', () => {
  it('offers a found update; two checks finding the same version keep the first handle', async () => {
    const { updates, answer, state } = setup();
    const first = fake_update('4.3.0', 'Исправления');
    const second = fake_update('4.3.0');
    void updates.check();
    void updates.check();
    await answer(first);
    await answer(second);
    expect(state().pendingUpdate).toBe(first);
    expect([first.closed, second.closed]).toEqual([0, 1]);
  });

  it('a newer version replaces the offer and releases the old handle', async () => {
    const { updates, answer, state } = setup();
    const older = fake_update('4.3.0');
    const newer = fake_update('4.4.0');
    void updates.check();
    await answer(older);
    void updates.check();
    await answer(newer);
    expect(state().pendingUpdate).toBe(newer);
    expect(older.closed).toBe(1);
  });

  it('no update or a failed check drops the offer and releases its handle', async () => {
    const { updates, answer, fail, state, port } = setup();
    const offered = fake_update('4.3.0');
    void updates.check();
    await answer(offered);
    void updates.check();
    await fail(new Error('tls handshake'));
    expect(state().pendingUpdate).toBeNull();
    expect(offered.closed).toBe(1);
    expect(port.warn).toHaveBeenCalledWith('[desktop-updater] check failed:', expect.any(Error));
    void updates.check();
    await answer(null);
    expect(state().pendingUpdate).toBeNull();
  });

  it.each([
    ['a snooze until later', () => sessionStorage.setItem(DESKTOP_SNOOZE_KEY, String(Date.now() + 1000)), false],
    ['the whole-session snooze "1"', () => sessionStorage.setItem(DESKTOP_SNOOZE_KEY, '1'), false],
    ['a snooze that ran out', () => sessionStorage.setItem(DESKTOP_SNOOZE_KEY, String(Date.now() - 1)), true],
    ['an unreadable snooze', () => sessionStorage.setItem(DESKTOP_SNOOZE_KEY, '12abc'), true],
  ])('%s decides whether the host is asked', (_name, arrange, asked) => {
    const { updates, port } = setup();
    arrange();
    void updates.check();
    expect(port.check).toHaveBeenCalledTimes(asked ? 1 : 0);
  });

  it('"Позже" snoozes two hours, releases the handle, and an answer arriving after it is released too', async () => {
    const { updates, answer, state, port } = setup();
    const offered = fake_update('4.3.0');
    void updates.check();
    await answer(offered);
    void updates.check();
    updates.dismissLater();
    const late = fake_update('4.3.0');
    await answer(late);
    expect(state().pendingUpdate).toBeNull();
    expect([offered.closed, late.closed]).toEqual([1, 1]);
    expect(Number(sessionStorage.getItem(DESKTOP_SNOOZE_KEY))).toBe(Date.now() + 7_200_000);
    void updates.check();
    expect(port.check).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(7_200_001);
    void updates.check();
    expect(port.check).toHaveBeenCalledTimes(3);
  });

  it('a handle found after the provider went away is released', async () => {
    const { updates, answer } = setup();
    const late = fake_update('4.3.0');
    void updates.check();
    updates.dispose();
    await answer(late);
    expect(late.closed).toBe(1);
  });
});

describe('desktop install', () => {
  async function offered(total: number | null) {
    const ctx = setup();
    const update = fake_update('4.3.0');
    void ctx.updates.check();
    await ctx.answer(update);
    const done = ctx.updates.installNow();
    update.emit({ event: 'Started', data: { contentLength: total } });
    return { ...ctx, update, done };
  }

  it('reports progress in percent, then restarts the program', async () => {
    const { update, done, state, port } = await offered(1000);
    expect(state()).toMatchObject({ installing: true, progress: { percent: null, downloadedBytes: 0, totalBytes: 1000 } });
    update.emit({ event: 'Progress', data: { chunkLength: 333 } });
    expect(state().progress).toEqual({ percent: 33, downloadedBytes: 333, totalBytes: 1000 });
    update.emit({ event: 'Progress', data: { chunkLength: 900 } });
    expect(state().progress!.percent).toBe(100);
    update.emit({ event: 'Finished' });
    update.finish();
    await done;
    expect(port.restart).toHaveBeenCalledTimes(1);
  });

  it('an unknown total shows no percent until Finished, which reads 100', async () => {
    const { update, state } = await offered(null);
    update.emit({ event: 'Progress', data: { chunkLength: 10 } });
    expect(state().progress).toEqual({ percent: null, downloadedBytes: 10, totalBytes: null });
    update.emit({ event: 'Finished' });
    expect(state().progress).toEqual({ percent: 100, downloadedBytes: 10, totalBytes: null });
  });

  it('a refused package keeps the offer with the error, and checks do not run while installing', async () => {
    const { update, done, state, updates, port } = await offered(10);
    void updates.check();
    void updates.installNow();
    expect(port.check).toHaveBeenCalledTimes(1);
    update.fail('signature does not match the update key');
    await done;
    expect(state()).toMatchObject({
      pendingUpdate: update,
      installing: false,
      installError: 'signature does not match the update key',
    });
    expect(port.restart).not.toHaveBeenCalled();
    expect(update.closed).toBe(0);
  });
});

describe('check schedule', () => {
  it('checks at once, hourly, and once a second after a burst of wake-ups', () => {
    const check = vi.fn();
    const resume = new EventTarget();
    let visibility: DocumentVisibilityState = 'visible';
    const doc = Object.defineProperty(new EventTarget(), 'visibilityState', { get: () => visibility });
    const stop = schedule_update_checks({ check, document: doc as unknown as Document, resumeTarget: resume as Window });
    expect(check).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(3_600_000);
    expect(check).toHaveBeenCalledTimes(2);
    for (let i = 0; i < 5; i += 1) {
      resume.dispatchEvent(new Event('quen-app-resume'));
      doc.dispatchEvent(new Event('visibilitychange'));
      vi.advanceTimersByTime(500);
    }
    expect(check).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(500);
    expect(check).toHaveBeenCalledTimes(3);
    visibility = 'hidden';
    doc.dispatchEvent(new Event('visibilitychange'));
    vi.advanceTimersByTime(1000);
    expect(check).toHaveBeenCalledTimes(3);
    stop();
    vi.advanceTimersByTime(3_600_000);
    expect(check).toHaveBeenCalledTimes(3);
  });
});
