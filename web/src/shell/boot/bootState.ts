// Page-wide boot values that the boot overlay and the session provider watch: the service-worker
// phase, the overlay mode and whether a new worker is being deployed.

export type BootPhaseName = 'checking' | 'current' | 'deploying' | 'completed' | 'skipped' | 'native' | 'desktop';

export type BootPhase = { phase: BootPhaseName; detail: string };

export type BootOverlayMode = 'full' | 'post-sw-restart' | 'sw-update-only';

/** One line of the start-up checklist that the boot overlay draws. */
export type BootItemKey = 'sodium' | 'vault' | 'format' | 'relay' | 'auth';
export type BootItemState = 'pending' | 'active' | 'done' | 'error';
export type BootItem = { key: BootItemKey; label: string; state: BootItemState; detail: string };

const BOOT_LABELS: ReadonlyArray<readonly [BootItemKey, string]> = [
  ['sodium', 'libsodium'],
  ['vault', 'key vault'],
  ['format', 'kvrt tables'],
  ['relay', 'relay'],
  ['auth', 'challenge auth'],
];

/** The checklist at start: the first item active, the others pending. */
export function initial_boot_items(): BootItem[] {
  return BOOT_LABELS.map(([key, label], index) => ({ key, label, state: index === 0 ? 'active' : 'pending', detail: '' }));
}

type Listener = () => void;

export type Observable<T> = {
  get(): T;
  subscribe(listener: Listener): () => void;
};

function listeners() {
  const set = new Set<Listener>();
  return {
    add(listener: Listener) {
      set.add(listener);
      return () => void set.delete(listener);
    },
    notify() {
      for (const listener of [...set]) listener();
    },
  };
}

export const INITIAL_BOOT_PHASE: BootPhase = Object.freeze({
  phase: 'checking',
  detail: 'ожидание ответа репозитория',
});

export function create_boot_phase_store(initial: BootPhase = INITIAL_BOOT_PHASE) {
  let value = initial;
  const subs = listeners();
  return {
    get: () => value,
    /** Takes the next phase or an update function; notifies on every call. */
    set(next: BootPhase | ((current: BootPhase) => BootPhase)) {
      value = typeof next === 'function' ? next(value) : next;
      subs.notify();
    },
    subscribe: subs.add,
  };
}

export function create_overlay_mode_store(initial: BootOverlayMode = 'full') {
  let value = initial;
  const subs = listeners();
  return {
    get: () => value,
    /** Notifies only when the mode changes. */
    set(next: BootOverlayMode) {
      if (next === value) return;
      value = next;
      subs.notify();
    },
    subscribe: subs.add,
  };
}

export const DEPLOYING_CAP_MS = 10_000;
export const DEPLOYING_POLL_MS = 1_500;

type Timers = {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
};

const globalTimers: Timers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

/**
 * True while a new service worker installs or activates. A deploy that never settles must not
 * hold the overlay forever, so setting it starts a 10 s cap; while a registration is watched,
 * a poll re-checks its workers every 1.5 s.
 */
export function create_deploying_flag(timers: Timers = globalTimers) {
  let value = false;
  let cap: unknown = null;
  let poll: unknown = null;
  let poller: (() => void) | null = null;
  const subs = listeners();

  function stop_timers() {
    if (cap !== null) timers.clearTimeout(cap);
    if (poll !== null) timers.clearInterval(poll);
    cap = null;
    poll = null;
  }

  const flag = {
    get: () => value,
    set() {
      const wasSet = value;
      value = true;
      if (!wasSet) {
        cap = timers.setTimeout(() => flag.clear(), DEPLOYING_CAP_MS);
      }
      if (poller && poll === null) poll = timers.setInterval(() => poller?.(), DEPLOYING_POLL_MS);
      subs.notify();
    },
    clear() {
      const wasSet = value;
      value = false;
      stop_timers();
      if (wasSet) subs.notify();
    },
    /** The re-check the poll runs while the flag is set (the kept registration's workers). */
    set_poller(next: (() => void) | null) {
      poller = next;
    },
    subscribe: subs.add,
  };
  return flag;
}

export const boot_phase_store = create_boot_phase_store();
export const overlay_mode_store = create_overlay_mode_store();
export const deploying_flag = create_deploying_flag();

export const POST_RELOAD_MARKER = 'quen-post-sw-reload';

/**
 * Takes the after-update marker out of session storage. Read exactly once per page (at module
 * load): both the overlay mode and the quick overlay hide depend on it, and whichever read it
 * second would otherwise find it gone.
 */
export function take_post_reload_marker(storage: Pick<Storage, 'getItem' | 'removeItem'> | undefined): boolean {
  try {
    if (!storage || storage.getItem(POST_RELOAD_MARKER) === null) return false;
    storage.removeItem(POST_RELOAD_MARKER);
    return true;
  } catch {
    return false;
  }
}

function page_session_storage(): Storage | undefined {
  try {
    return typeof sessionStorage === 'undefined' ? undefined : sessionStorage;
  } catch {
    return undefined;
  }
}

const markerWasPresent = take_post_reload_marker(page_session_storage());
let afterUpdateLoad = markerWasPresent;

/** Whether the page's load followed an update reload (the marker as found at load). */
export function post_reload_marker_found(): boolean {
  return markerWasPresent;
}

export const after_update_load = {
  get: () => afterUpdateLoad,
  clear() {
    afterUpdateLoad = false;
  },
};
