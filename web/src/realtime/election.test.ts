import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LEADER_LOCK_NAME, TabLeaderElection, type ElectionEnv } from './election';

/** An in-memory lock manager with the Web Locks semantics the election relies on. */
function fake_locks() {
  let held = false;
  const queue: Array<() => void> = [];
  const requests: string[] = [];
  const locks = {
    requests,
    request(name: string, options: { signal: AbortSignal }, callback: () => Promise<void>) {
      requests.push(name);
      return new Promise<unknown>((resolve, reject) => {
        const grant = () => {
          held = true;
          callback().then(() => {
            held = false;
            resolve(undefined);
            queue.shift()?.();
          });
        };
        if (options.signal.aborted) return reject(new Error('aborted'));
        options.signal.addEventListener('abort', () => {
          const index = queue.indexOf(grant);
          if (index >= 0) {
            queue.splice(index, 1);
            reject(new Error('aborted'));
          }
        });
        if (held) queue.push(grant);
        else grant();
      });
    },
  };
  return locks;
}

const env = (locks: ReturnType<typeof fake_locks> | null, leadsAlone = false): ElectionEnv => ({
  leadsAlone: () => leadsAlone,
  locks: () => locks,
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
});

describe('TabLeaderElection', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('hands the lock to the second tab when the first releases it', async () => {
    const locks = fake_locks();
    const first: boolean[] = [];
    const second: boolean[] = [];
    const releaseFirst = TabLeaderElection((v) => first.push(v), env(locks));
    const releaseSecond = TabLeaderElection((v) => second.push(v), env(locks));
    await vi.advanceTimersByTimeAsync(0);
    expect(first).toEqual([true]);
    expect(second).toEqual([]);
    expect(locks.requests).toEqual([LEADER_LOCK_NAME, LEADER_LOCK_NAME]);
    releaseFirst();
    await vi.advanceTimersByTimeAsync(0);
    expect(first).toEqual([true, false]);
    expect(second).toEqual([true]);
    releaseSecond();
    await vi.advanceTimersByTimeAsync(1000);
    expect(second).toEqual([true, false]);
    expect(locks.requests).toHaveLength(2);
  });

  it('asks again 250 ms after a failed request', async () => {
    const locks = fake_locks();
    let fail = true;
    const failing = {
      ...locks,
      request: (...args: Parameters<typeof locks.request>) => {
        if (fail) {
          fail = false;
          locks.requests.push('failed');
          return Promise.reject(new Error('SecurityError'));
        }
        return locks.request(...args);
      },
    };
    const seen: boolean[] = [];
    TabLeaderElection((v) => seen.push(v), env(failing as ReturnType<typeof fake_locks>));
    await vi.advanceTimersByTimeAsync(249);
    expect(seen).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(seen).toEqual([true]);
  });

  it.each([
    ['a single-page host', fake_locks(), true],
    ['a browser without Web Locks', null, false],
  ])('in %s leads at once without asking for the lock', (_name, locks, alone) => {
    const seen: boolean[] = [];
    const release = TabLeaderElection((v) => seen.push(v), env(locks, alone));
    expect(seen).toEqual([true]);
    expect(locks?.requests ?? []).toEqual([]);
    release();
    expect(seen).toEqual([true, false]);
  });
});
