// The desktop updater's offer, download and install, without React: the provider owns one of
// these for its lifetime. Every handle the host gives us is either kept as the offer or closed,
// so the host never holds stale update resources.
import { create_state_store } from './observable';
import { DESKTOP_SNOOZE_KEY, is_snoozed, snooze } from './snooze';

export type DesktopUpdate = {
  readonly version: string;
  readonly body: string;
  readonly date: string;
  readonly currentVersion: string;
  download_and_install(on_event: (event: DesktopUpdateEvent) => void): Promise<void>;
  close(): Promise<void>;
};

export type DesktopUpdateEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export type DesktopUpdateProgress = { percent: number | null; downloadedBytes: number; totalBytes: number | null };

export type DesktopUpdateState = {
  pendingUpdate: DesktopUpdate | null;
  installing: boolean;
  progress: DesktopUpdateProgress | null;
  installError: string | null;
};

export type DesktopUpdatePort = {
  check(): Promise<DesktopUpdate | null>;
  restart(): Promise<void>;
  now(): number;
  warn(...args: unknown[]): void;
};

function release(update: DesktopUpdate | null) {
  if (!update) return;
  try {
    void update.close().catch(() => undefined);
  } catch {
    // Closing is best effort: the handle is dropped either way.
  }
}

export function error_text(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'object' && failure !== null && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return String(failure);
}

/** Turns the host's download events into progress reports. */
export function create_progress_counter(report: (progress: DesktopUpdateProgress) => void) {
  let total: number | null = null;
  let downloaded = 0;
  return (event: DesktopUpdateEvent) => {
    if (event.event === 'Started') {
      const length = event.data?.contentLength;
      total = typeof length === 'number' && Number.isFinite(length) ? length : null;
      downloaded = 0;
      report({ percent: null, downloadedBytes: 0, totalBytes: total });
    } else if (event.event === 'Progress') {
      const chunk = event.data?.chunkLength;
      if (typeof chunk === 'number' && Number.isFinite(chunk) && chunk > 0) downloaded += chunk;
      const percent = total !== null && total > 0 ? Math.min(100, Math.round((downloaded * 100) / total)) : null;
      report({ percent, downloadedBytes: downloaded, totalBytes: total });
    } else if (event.event === 'Finished') {
      report({ percent: 100, downloadedBytes: downloaded, totalBytes: total });
    }
  };
}

export function create_desktop_updates(port: DesktopUpdatePort) {
  const store = create_state_store<DesktopUpdateState>({
    pendingUpdate: null,
    installing: false,
    progress: null,
    installError: null,
  });
  let disposed = false;
  const snoozed = () => is_snoozed(DESKTOP_SNOOZE_KEY, port.now());

  async function check(): Promise<void> {
    if (disposed || store.get().installing || snoozed()) return;
    let found: DesktopUpdate | null;
    try {
      found = await port.check();
    } catch (failure) {
      port.warn('[desktop-updater] check failed:', failure);
      found = null;
    }
    if (disposed || store.get().installing || snoozed()) {
      release(found);
      return;
    }
    const pending = store.get().pendingUpdate;
    if (!found) {
      release(pending);
      store.set({ pendingUpdate: null });
      return;
    }
    if (pending && pending.version === found.version) {
      release(found);
      return;
    }
    release(pending);
    store.set({ pendingUpdate: found });
  }

  function dismissLater() {
    snooze(DESKTOP_SNOOZE_KEY, port.now());
    release(store.get().pendingUpdate);
    store.set({ pendingUpdate: null, progress: null, installError: null });
  }

  async function installNow(): Promise<void> {
    const { pendingUpdate, installing } = store.get();
    if (!pendingUpdate || installing) return;
    store.set({ installing: true, installError: null, progress: null });
    try {
      await pendingUpdate.download_and_install(create_progress_counter((progress) => store.set({ progress })));
      await port.restart();
    } catch (failure) {
      store.set({ installError: error_text(failure), installing: false });
    }
  }

  function dispose() {
    disposed = true;
    // An install in flight still needs its handle; otherwise the offer dies with the provider.
    if (!store.get().installing) release(store.get().pendingUpdate);
  }

  return { store, check, dismissLater, installNow, dispose };
}

export type DesktopUpdates = ReturnType<typeof create_desktop_updates>;
