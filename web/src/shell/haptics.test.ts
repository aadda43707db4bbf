import { describe, expect, it } from 'vitest';
import { create_haptics, type HapticsPlugin } from './haptics';

function setup(isMobile: boolean) {
  let now = 0;
  const pulses: string[] = [];
  let loads = 0;
  const plugin: HapticsPlugin = {
    async impact(options) {
      pulses.push(`impact:${options.style}`);
    },
    async notification(options) {
      pulses.push(`notification:${options.type}`);
    },
  };
  const haptics = create_haptics({
    is_mobile: () => isMobile,
    load_plugin: async () => {
      loads += 1;
      return { haptics: plugin };
    },
    now: () => now,
  });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return { haptics, pulses, settle, at: (ms: number) => (now = ms), loads: () => loads };
}

describe('haptics', () => {
  it('drops an error pulse within 400 ms of the last accepted one', async () => {
    const { haptics, pulses, settle, at, loads } = setup(true);
    at(1000);
    haptics.haptic_error();
    at(1300);
    haptics.haptic_error();
    at(1450);
    haptics.haptic_error();
    await settle();
    expect(pulses).toEqual(['notification:ERROR', 'notification:ERROR']);
    expect(loads()).toBe(1);
  });

  it('taps lightly and does nothing outside the mobile host', async () => {
    const mobile = setup(true);
    mobile.haptics.haptic_tap();
    await mobile.settle();
    expect(mobile.pulses).toEqual(['impact:LIGHT']);

    const desktop = setup(false);
    desktop.haptics.haptic_tap();
    desktop.haptics.haptic_error();
    await desktop.settle();
    expect(desktop.pulses).toEqual([]);
    expect(desktop.loads()).toBe(0);
  });

  it('ignores a plugin that fails', async () => {
    const haptics = create_haptics({
      is_mobile: () => true,
      load_plugin: () => Promise.reject(new Error('plugin not installed')),
      now: () => 0,
    });
    expect(() => haptics.haptic_tap()).not.toThrow();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
});
