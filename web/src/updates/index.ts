// Update offers for the desktop host and the Android app. Nothing else leaves this folder.
export { updatesFeature } from './feature';
export { useDesktopUpdate, type DesktopUpdateValue } from './DesktopUpdateProvider';
export { useAndroidUpdate, type AndroidUpdateValue } from './AndroidUpdateProvider';
export type { DesktopUpdate, DesktopUpdateProgress } from './desktopUpdates';
export type { AndroidUpdateManifest } from './androidUpdates';
