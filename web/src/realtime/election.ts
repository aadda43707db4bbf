// Which tab owns the socket: the holder of an exclusive Web Lock. Hosts with one page, installed
// web apps and browsers without Web Locks lead at once.
export const LEADER_LOCK_NAME = 'quen-ws-leader';
export const LOCK_RETRY_MS = 250;

type LockManagerLike = {
  request(name: string, options: { mode: 'exclusive'; signal: AbortSignal }, callback: () => Promise<void>): Promise<unknown>;
};

export type ElectionEnv = {
  /** True in the desktop host, the mobile host and installed web apps: the page leads alone. */
  leadsAlone(): boolean;
  locks(): LockManagerLike | null;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
};

const STANDALONE_MODES = ['standalone', 'minimal-ui', 'window-controls-overlay'];

export function is_installed_web_app(): boolean {
  if (typeof window === 'undefined') return false;
  if ((navigator as Navigator & { standalone?: boolean }).standalone === true) return true;
  if (typeof window.matchMedia !== 'function') return false;
  return STANDALONE_MODES.some((mode) => window.matchMedia(`(display-mode: ${mode})`).matches);
}

export function browser_election_env(isSingleHostPage: () => boolean): ElectionEnv {
  return {
    leadsAlone: () => isSingleHostPage() || is_installed_web_app(),
    locks: () => {
      const locks = (globalThis.navigator as Navigator | undefined)?.locks as unknown as LockManagerLike | undefined;
      return locks && typeof locks.request === 'function' ? locks : null;
    },
    setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}

/** Starts the election; the callback hears only changes. Returns the release function. */
export function TabLeaderElection(callback: (isLeader: boolean) => void, env: ElectionEnv): () => void {
  let isLeader = false;
  let released = false;
  const report = (value: boolean) => {
    if (value === isLeader) return;
    isLeader = value;
    callback(value);
  };

  const locks = env.locks();
  if (env.leadsAlone() || !locks) {
    report(true);
    return () => {
      released = true;
      report(false);
    };
  }

  const abort = new AbortController();
  let retry: unknown = null;
  let freeLock: (() => void) | null = null;

  const request = () => {
    retry = null;
    if (released) return;
    locks
      .request(LEADER_LOCK_NAME, { mode: 'exclusive', signal: abort.signal }, () => {
        if (released) return Promise.resolve();
        report(true);
        return new Promise<void>((resolve) => {
          freeLock = resolve;
        });
      })
      .catch(() => undefined)
      .then(() => {
        freeLock = null;
        report(false);
        if (!released) retry = env.setTimeout(request, LOCK_RETRY_MS);
      });
  };
  request();

  return () => {
    if (released) return;
    released = true;
    if (retry !== null) env.clearTimeout(retry);
    abort.abort();
    (freeLock as (() => void) | null)?.();
    report(false);
  };
}
