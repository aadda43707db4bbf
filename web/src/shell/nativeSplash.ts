// The mobile host's splash screen plugin, registered by name on first use.
import { registerPlugin } from '@capacitor/core';

type SplashScreenPlugin = { hide(options?: { fadeOutDuration?: number }): Promise<void> };

export function hide_native_splash(): void {
  try {
    registerPlugin<SplashScreenPlugin>('SplashScreen')
      .hide({ fadeOutDuration: 280 })
      .catch(() => undefined);
  } catch {
    // No splash plugin: nothing to hide.
  }
}
