// The session core's clock. Tests swap it for a fake one; everything else reads it through
// these functions at call time, so Vitest's fake timers work too.

export type SessionTimers = {
  setTimeout: (callback: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
  now: () => number;
};

const realTimers: SessionTimers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof globalThis.setTimeout>),
  now: () => Date.now(),
};

let active: SessionTimers = realTimers;

/** Replaces the timers (null restores the real ones). */
export function set_session_timers(timers: SessionTimers | null): void {
  active = timers ?? realTimers;
}

export function session_timers(): SessionTimers {
  return active;
}

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => {
    active.setTimeout(resolve, ms);
  });
}
