import type { BuildSettings } from '../buildSettings';

declare const __BUILD_SETTINGS__: BuildSettings;

/** The build profile's settings (origins, hosts, identifier), fixed when the bundle is built. */
export const buildSettings: Readonly<BuildSettings> = __BUILD_SETTINGS__;
