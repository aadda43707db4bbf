// The slice of the mobile host's Filesystem and Share plugins that saving uses. The plugins are
// the mobile host's; they are registered by name on first use, so other builds never load them.
import { registerPlugin } from '@capacitor/core';

export type MobileFiles = {
  writeFile(options: { path: string; data: string; directory: 'CACHE'; recursive: boolean }): Promise<{ uri: string }>;
};

export type MobileShare = {
  share(options: { title: string; files: string[]; dialogTitle: string }): Promise<unknown>;
};

let plugins: { files: MobileFiles; share: MobileShare } | null = null;

export function mobile_plugins(): { files: MobileFiles; share: MobileShare } {
  plugins ??= { files: registerPlugin<MobileFiles>('Filesystem'), share: registerPlugin<MobileShare>('Share') };
  return plugins;
}
