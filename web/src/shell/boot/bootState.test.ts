import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  create_boot_phase_store,
  create_deploying_flag,
  create_overlay_mode_store,
  take_post_reload_marker,
  DEPLOYING_CAP_MS,
  DEPLOYING_POLL_MS,
} from './bootState';

afterEach(() => vi.useRealTimers());

describe('boot values', () => {
  it('the phase store notifies on every set and accepts an update function', () => {
    const store = create_boot_phase_store();
    const seen: string[] = [];
    const unsubscribe = store.subscribe(() => seen.push(`${store.get().phase}:${store.get().detail}`));
    store.set({ phase: 'current', detail: 'a' });
    store.set((current) => ({ ...current, detail: 'a' }));
    unsubscribe();
    store.set({ phase: 'skipped', detail: 'gone' });
    expect(seen).toEqual(['current:a', 'current:a']);
  });

  it('the overlay mode notifies only on change', () => {
    const store = create_overlay_mode_store();
    let count = 0;
    store.subscribe(() => (count += 1));
    store.set('full');
    store.set('sw-update-only');
    store.set('sw-update-only');
    store.set('full');
    expect(count).toBe(2);
  });

  it('the deploying flag clears itself after the cap and notifies clears only when set', () => {
    vi.useFakeTimers();
    const flag = create_deploying_flag();
    let count = 0;
    flag.subscribe(() => (count += 1));
    flag.clear();
    expect(count).toBe(0);
    flag.set();
    vi.advanceTimersByTime(DEPLOYING_CAP_MS / 2);
    flag.set(); // already set: the cap is not restarted
    vi.advanceTimersByTime(DEPLOYING_CAP_MS / 2);
    expect(flag.get()).toBe(false);
    expect(count).toBe(3); // set, set again, cleared by the cap
  });

  it('polls the watched workers only while set', () => {
    vi.useFakeTimers();
    const flag = create_deploying_flag();
    const poll = vi.fn();
    flag.set_poller(poll);
    vi.advanceTimersByTime(DEPLOYING_POLL_MS * 2);
    expect(poll).not.toHaveBeenCalled();
    flag.set();
    vi.advanceTimersByTime(DEPLOYING_POLL_MS * 2);
    expect(poll).toHaveBeenCalledTimes(2);
    flag.clear();
    vi.advanceTimersByTime(DEPLOYING_POLL_MS * 2);
    expect(poll).toHaveBeenCalledTimes(2);
  });
});

describe('after-update marker', () => {
  function storage(initial: Record<string, string>) {
    const map = new Map(Object.entries(initial));
    return {
      getItem: (key: string) => map.get(key) ?? null,
      removeItem: (key: string) => void map.delete(key),
      has: (key: string) => map.has(key),
    };
  }

  it('is taken once: found, then gone for a second reader', () => {
    const store = storage({ 'quen-post-sw-reload': '1' });
    expect(take_post_reload_marker(store)).toBe(true);
    expect(store.has('quen-post-sw-reload')).toBe(false);
    expect(take_post_reload_marker(store)).toBe(false);
  });

  it('storage that throws counts as no marker', () => {
    const broken = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      removeItem: () => undefined,
    };
    expect(take_post_reload_marker(broken)).toBe(false);
    expect(take_post_reload_marker(undefined)).toBe(false);
  });
});
