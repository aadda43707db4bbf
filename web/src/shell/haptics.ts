// Haptic feedback of the mobile host. The Haptics plugin is the mobile host's own; this is the
// small slice of it the client calls, registered by name on first use so the desktop and browser
// builds never load it.
import { registerPlugin } from '@capacitor/core';
import { current_platform } from './platform';

export type HapticsPlugin = {
  impact(options: { style: 'LIGHT' | 'MEDIUM' | 'HEAVY' }): Promise<void>;
  notification(options: { type: 'SUCCESS' | 'WARNING' | 'ERROR' }): Promise<void>;
};

const ERROR_PULSE_GAP_MS = 400;

type HapticsDeps = {
  is_mobile(): boolean;
  /** Gives the plugin inside a record: a plugin proxy answers every property, `then` included. */
  load_plugin(): Promise<{ haptics: HapticsPlugin }>;
  now(): number;
};

export function create_haptics(deps: HapticsDeps) {
  let plugin: Promise<{ haptics: HapticsPlugin }> | null = null;
  let lastErrorPulse = Number.NEGATIVE_INFINITY;

  const with_plugin = (action: (haptics: HapticsPlugin) => Promise<void>) => {
    try {
      plugin ??= deps.load_plugin();
      void plugin.then(({ haptics }) => action(haptics)).catch(() => undefined);
    } catch {
      // Haptics are a nicety; a missing plugin is not an error.
    }
  };

  return {
    haptic_tap(): void {
      if (!deps.is_mobile()) return;
      with_plugin((haptics) => haptics.impact({ style: 'LIGHT' }));
    },
    haptic_error(): void {
      if (!deps.is_mobile()) return;
      const now = deps.now();
      if (now - lastErrorPulse < ERROR_PULSE_GAP_MS) return;
      lastErrorPulse = now;
      with_plugin((haptics) => haptics.notification({ type: 'ERROR' }));
    },
  };
}

const live = create_haptics({
  is_mobile: () => {
    const platform = current_platform();
    return platform === 'android' || platform === 'ios';
  },
  load_plugin: async () => ({ haptics: registerPlugin<HapticsPlugin>('Haptics') }),
  now: () => Date.now(),
});

export const { haptic_tap, haptic_error } = live;
