// Reads the one build-settings file that the host's CMake build reads too, so that the
// API origin, service hosts and identifier can never differ between the two programs.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export type BuildSettings = {
  /** The program's one version (every profile has the same): the host's and the web application's. */
  version: string;
  app_identifier: string;
  desktop_origin_host: string;
  api_origin: string;
  service_hosts: string[];
  public_web_origin: string;
  second_edition_origin: string;
  update_origin: string;
  update_pubkey: string;
  storage_origin: string;
  /**
   * The local profile's development certificate on the storage and update origins: "" has the
   * build make a throw-away one (build/dev-tls); a hex SHA-256 names one made elsewhere. A release
   * profile has none and trusts only the system's certificate store.
   */
  dev_certificate_sha256?: string;
  oauth_google_client_id: string;
  oauth_yandex_client_id: string;
  /** The providers' authorization endpoints; a path ("/__fake/…") is taken on the service's origin. */
  oauth_google_authorize_url: string;
  oauth_yandex_authorize_url: string;
  analytics_id: string;
  /** Exact host names of the service; pages on them talk to their own origin. */
  first_party_hosts: string[];
  /** Main domain of the numbered test hosts ("lab" + digits + "." + this domain). */
  lab_host_domain: string;
  /** Host names whose pages run the second edition. */
  second_edition_hosts: string[];
  /** Origins that all reach the same API. */
  equivalent_api_origins: string[];
  /** Content of the page's "mailru-domain" ownership tag; the tag is left out when empty. */
  site_verification_mailru: string;
  /** The operator's requisites, printed on the legal pages. */
  operator_name: string;
  operator_tax_ids: string;
  operator_email: string;
  /** The user name of the platform's integration manager, named when a workspace asks to connect one. */
  integration_manager_handle: string;
  /** The bank's published address of its webhook key: the integrations form's default when the service names none. */
  bank_webhook_public_key_url: string;
};

const settingsPath = fileURLToPath(new URL('../config/build-settings.json', import.meta.url));

export function loadBuildSettings(profile = process.env.ZEV_PROFILE): BuildSettings {
  const file = JSON.parse(readFileSync(settingsPath, 'utf8')) as {
    version: string;
    profile: string;
    profiles: Record<string, Omit<BuildSettings, 'version'>>;
  };
  const chosen = profile || file.profile;
  const settings = file.profiles[chosen];
  if (!settings) throw new Error(`unknown build profile "${chosen}"`);
  return { ...settings, version: file.version };
}
