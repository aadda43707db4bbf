// The Android package's offer and hand-over to the system installer, without React.
import { error_text } from './desktopUpdates';
import { create_state_store } from './observable';
import { ANDROID_SNOOZE_KEY, is_snoozed, snooze } from './snooze';

export type AndroidUpdateManifest = { version: string; url: string; sha256: string; notes?: string };

export type AndroidUpdateState = {
  pendingUpdate: AndroidUpdateManifest | null;
  installing: boolean;
  installError: string | null;
  installBlockedByUnknownSources: boolean;
};

export type AndroidUpdatePort = {
  fetch_manifest(): Promise<AndroidUpdateManifest | null>;
  can_request_package_installs(): Promise<boolean>;
  install_apk(request: { url: string; sha256: string; version: string }): Promise<void>;
  open_unknown_sources_settings(): Promise<void>;
  now(): number;
};

export const UNKNOWN_SOURCES_TEXT = 'Разрешите установку из неизвестных источников для ZEV.';

const BLOCKED_MARKERS = /unknown sources|request_install_packages/i;

function same_manifest(a: AndroidUpdateManifest, b: AndroidUpdateManifest) {
  return a.version === b.version && a.url === b.url && a.sha256 === b.sha256;
}

export function create_android_updates(port: AndroidUpdatePort) {
  const store = create_state_store<AndroidUpdateState>({
    pendingUpdate: null,
    installing: false,
    installError: null,
    installBlockedByUnknownSources: false,
  });
  let disposed = false;
  const stopped = () => disposed || store.get().installing || is_snoozed(ANDROID_SNOOZE_KEY, port.now());

  async function check(): Promise<void> {
    if (stopped()) return;
    let found: AndroidUpdateManifest | null;
    try {
      found = await port.fetch_manifest();
    } catch {
      return;
    }
    if (stopped()) return;
    const pending = store.get().pendingUpdate;
    if (!found) store.set({ pendingUpdate: null });
    else if (!pending || !same_manifest(pending, found)) store.set({ pendingUpdate: found });
  }

  function dismissLater() {
    snooze(ANDROID_SNOOZE_KEY, port.now());
    store.set({ pendingUpdate: null, installError: null, installBlockedByUnknownSources: false });
  }

  async function installNow(): Promise<void> {
    const { pendingUpdate, installing } = store.get();
    if (!pendingUpdate || installing) return;
    store.set({ installing: true, installError: null, installBlockedByUnknownSources: false });
    try {
      const allowed = await port.can_request_package_installs().catch(() => false);
      if (!allowed) {
        store.set({ installBlockedByUnknownSources: true, installError: UNKNOWN_SOURCES_TEXT });
        return;
      }
      const { url, sha256, version } = pendingUpdate;
      await port.install_apk({ url, sha256, version });
    } catch (failure) {
      const text = error_text(failure);
      store.set({ installError: text, installBlockedByUnknownSources: BLOCKED_MARKERS.test(text) });
    } finally {
      store.set({ installing: false });
    }
  }

  async function openUnknownSourcesSettings(): Promise<void> {
    await port.open_unknown_sources_settings().catch(() => undefined);
  }

  function dispose() {
    disposed = true;
  }

  return { store, check, dismissLater, installNow, openUnknownSourcesSettings, dispose };
}

export type AndroidUpdates = ReturnType<typeof create_android_updates>;
