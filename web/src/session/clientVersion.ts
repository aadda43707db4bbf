// The one version text of the web application, in its display and wire forms.
import { buildSettings } from '../buildSettings';

/** The version of the build settings, which the host's configuration carries too. */
export const APP_VERSION = buildSettings.version;

export const CLIENT_VERSION_HEADER = 'X-Quen-Client-Version';

const RELEASE_PATTERN = /^\d+\.\d+\.\d+$/;

/** "v" + version, with "-alpha" when the version has no pre-release suffix. */
export function client_version_display(version: string = APP_VERSION): string {
  const hasSuffix = /^\d+\.\d+\.\d+-/.test(version);
  return `v${version}${hasSuffix || !RELEASE_PATTERN.test(version) ? '' : '-alpha'}`;
}

/** The display form without the leading "v" and without a trailing "-alpha". */
export function client_version_wire(display: string = client_version_display()): string {
  return display.replace(/^v/, '').replace(/-alpha$/, '');
}

/** What the header and the socket's `cv` carry: today "4.2.18". */
export const client_version = client_version_wire();
