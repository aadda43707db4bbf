import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { start_boot_flow, type ServiceWorkerRegistrar } from './bootFlow';
import { boot_phase_store, deploying_flag, overlay_mode_store } from './bootState';

type Deps = Parameters<typeof start_boot_flow>[0];

function deps(overrides: Partial<NonNullable<Deps>> = {}): NonNullable<Deps> {
  return {
    is_desktop: () => false,
    is_native: () => false,
    marker_found: () => false,
    registrar: () => null,
    session_storage: () => undefined,
    document: () => undefined,
    container: () => undefined,
    ...overrides,
  };
}

/** A registration with no workers and a callable update check. */
function idle_registration() {
  const target = new EventTarget();
  return Object.assign(target, {
    installing: null,
    waiting: null,
    update: vi.fn(() => Promise.resolve()),
  }) as unknown as ServiceWorkerRegistration;
}

beforeEach(() => {
  vi.useFakeTimers();
  overlay_mode_store.set('full');
  boot_phase_store.set({ phase: 'checking', detail: 'ожидание ответа репозитория' });
});
afterEach(() => {
  deploying_flag.clear();
  vi.useRealTimers();
});

describe('boot flow', () => {
  it('the desktop host skips the worker and says so', async () => {
    await start_boot_flow(deps({ is_desktop: () => true }));
    expect(boot_phase_store.get()).toEqual({ phase: 'desktop', detail: 'desktop (Qt WebEngine): без service worker (ожидаемо)' });
    expect(overlay_mode_store.get()).toBe('full');
  });

  it('the mobile host skips the worker', async () => {
    await start_boot_flow(deps({ is_native: () => true, is_desktop: () => true }));
    expect(boot_phase_store.get().phase).toBe('native');
  });

  it('a browser build without a worker runs without one', async () => {
    await start_boot_flow(deps());
    expect(boot_phase_store.get()).toEqual({ phase: 'skipped', detail: 'режим без service worker' });
  });

  it('a failed registration leaves the client usable', async () => {
    const registrar: ServiceWorkerRegistrar = { register: () => Promise.reject(new Error('blocked')) };
    await start_boot_flow(deps({ registrar: () => registrar }));
    expect(boot_phase_store.get()).toEqual({ phase: 'skipped', detail: 'невозможно инициализировать фоновый модуль' });
  });

  it('without an update the phase turns current after the grace time', async () => {
    const registration = idle_registration();
    await start_boot_flow(deps({ registrar: () => ({ register: async () => registration }) }));
    expect(boot_phase_store.get().phase).toBe('checking');
    vi.advanceTimersByTime(900);
    expect(boot_phase_store.get()).toEqual({ phase: 'current', detail: 'актуальная сборка, обновления не требуются' });
  });

  it('an update found marks the next load and deploys', async () => {
    const registration = idle_registration();
    const written = new Map<string, string>();
    await start_boot_flow(
      deps({
        registrar: () => ({ register: async () => registration }),
        session_storage: () => ({ setItem: (key: string, value: string) => void written.set(key, value) }),
      }),
    );
    registration.dispatchEvent(new Event('updatefound'));
    vi.advanceTimersByTime(900);
    expect(boot_phase_store.get()).toEqual({ phase: 'deploying', detail: '' });
    expect(overlay_mode_store.get()).toBe('sw-update-only');
    expect(deploying_flag.get()).toBe(true);
    expect(written.get('quen-post-sw-reload')).toBe('1');
    vi.advanceTimersByTime(10_000);
    expect(deploying_flag.get()).toBe(false);
  });

  it('the load after an update starts in the post-restart mode', async () => {
    await start_boot_flow(deps({ marker_found: () => true, registrar: () => ({ register: async () => idle_registration() }) }));
    expect(overlay_mode_store.get()).toBe('post-sw-restart');
    expect(boot_phase_store.get()).toEqual({ phase: 'current', detail: 'клиент обновлён' });
  });
});
