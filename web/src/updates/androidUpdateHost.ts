// What the Android provider asks of the service and of the mobile host's updater plugin. Only
// the Android app reaches the plugin; elsewhere every answer is "no".
import { registerPlugin } from '@capacitor/core';
import { APP_VERSION, CLIENT_VERSION_HEADER, client_version } from '../session';
import { api_url, is_android_native } from '../shell';
import type { AndroidUpdateManifest } from './androidUpdates';

type AndroidUpdaterPlugin = {
  installApkFromUrl(options: { url: string; sha256: string; version: string }): Promise<void>;
  canRequestPackageInstalls(): Promise<{ allowed: boolean }>;
  openUnknownSourcesSettings(): Promise<void>;
};

let plugin: AndroidUpdaterPlugin | null = null;
function updater_plugin(): AndroidUpdaterPlugin {
  plugin ??= registerPlugin<AndroidUpdaterPlugin>('AndroidUpdater');
  return plugin;
}

/** The version this web application was built as, in the form the release endpoint compares. */
export function android_client_version(built: string = APP_VERSION): string {
  return built.trim() || '0.0.0';
}

/** Reads the release endpoint's answer; anything but the three text fields is refused. */
export function parse_android_manifest(body: unknown): AndroidUpdateManifest {
  const record = (typeof body === 'object' && body !== null ? body : {}) as Record<string, unknown>;
  const { version, url, sha256, notes } = record;
  if (typeof version !== 'string' || typeof url !== 'string' || typeof sha256 !== 'string') {
    throw new Error('android update manifest invalid');
  }
  const manifest: AndroidUpdateManifest = { version, url, sha256: sha256.toLowerCase() };
  if (typeof notes === 'string') manifest.notes = notes;
  return manifest;
}

export async function fetch_android_update(
  version: string = android_client_version(),
  fetcher: typeof fetch = fetch,
): Promise<AndroidUpdateManifest | null> {
  const response = await fetcher(api_url(`/api/mobile/android-updates/${encodeURIComponent(version)}`), {
    headers: { [CLIENT_VERSION_HEADER]: client_version },
  });
  if (response.status === 204) return null;
  if (response.status < 200 || response.status > 299) throw new Error(`android update check (${response.status})`);
  return parse_android_manifest(await response.json());
}

export const android_update_host = {
  fetch_manifest: () => (is_android_native() ? fetch_android_update() : Promise.resolve(null)),
  async can_request_package_installs() {
    if (!is_android_native()) return false;
    return (await updater_plugin().canRequestPackageInstalls()).allowed === true;
  },
  async install_apk(request: { url: string; sha256: string; version: string }) {
    if (!is_android_native()) throw new Error('android updates need the Android app');
    await updater_plugin().installApkFromUrl(request);
  },
  async open_unknown_sources_settings() {
    if (is_android_native()) await updater_plugin().openUnknownSourcesSettings();
  },
};
