// The service-worker side of the boot. The desktop and mobile hosts serve the application from
// inside the program and skip the worker; a browser registers it when the build carries one.
import { is_desktop_shell, is_native_shell } from '../platform';
import {
  boot_phase_store,
  deploying_flag,
  overlay_mode_store,
  post_reload_marker_found,
  POST_RELOAD_MARKER,
} from './bootState';

export const DESKTOP_HOST_NAME = 'Qt WebEngine';
export const GRACE_MS = 900;

/**
 * Registers the browser build's worker ("/sw.js", scope "/", classic script, immediately) and
 * reports offline readiness. The build that ships the worker installs one; without it the
 * browser runs without a worker.
 */
export type ServiceWorkerRegistrar = {
  register(handlers: { on_offline_ready(): void }): Promise<ServiceWorkerRegistration | undefined>;
};

let registrar: ServiceWorkerRegistrar | null = null;

export function set_service_worker_registrar(next: ServiceWorkerRegistrar | null): void {
  registrar = next;
}

type FlowDeps = {
  is_desktop(): boolean;
  is_native(): boolean;
  marker_found(): boolean;
  registrar(): ServiceWorkerRegistrar | null;
  session_storage(): Pick<Storage, 'setItem'> | undefined;
  document(): Document | undefined;
  container(): ServiceWorkerContainer | undefined;
};

const liveDeps: FlowDeps = {
  is_desktop: is_desktop_shell,
  is_native: is_native_shell,
  marker_found: post_reload_marker_found,
  registrar: () => registrar,
  session_storage: () => {
    try {
      return sessionStorage;
    } catch {
      return undefined;
    }
  },
  document: () => (typeof document === 'undefined' ? undefined : document),
  container: () => (typeof navigator !== 'undefined' && 'serviceWorker' in navigator ? navigator.serviceWorker : undefined),
};

function skip(detail: string) {
  deploying_flag.clear();
  overlay_mode_store.set('full');
  boot_phase_store.set({ phase: 'skipped', detail });
}

/** Run once by the entry module, before the theme is applied and the interface mounted. */
export function start_boot_flow(deps: FlowDeps = liveDeps): Promise<void> {
  deploying_flag.clear();
  if (deps.is_native()) {
    overlay_mode_store.set('full');
    boot_phase_store.set({ phase: 'native', detail: 'нативная оболочка: без service worker (ожидаемо)' });
    return Promise.resolve();
  }
  if (deps.is_desktop()) {
    overlay_mode_store.set('full');
    boot_phase_store.set({ phase: 'desktop', detail: `desktop (${DESKTOP_HOST_NAME}): без service worker (ожидаемо)` });
    return Promise.resolve();
  }
  if (deps.marker_found()) {
    overlay_mode_store.set('post-sw-restart');
    boot_phase_store.set({ phase: 'current', detail: 'клиент обновлён' });
  } else {
    overlay_mode_store.set('full');
    boot_phase_store.set({ phase: 'checking', detail: 'ожидание ответа репозитория' });
  }
  return run_registration(deps);
}

async function run_registration(deps: FlowDeps): Promise<void> {
  let grace: ReturnType<typeof setTimeout> | null = null;
  let updateStarted = false;
  const cancel_grace = () => {
    if (grace !== null) clearTimeout(grace);
    grace = null;
  };

  const current = deps.registrar();
  if (!current) {
    skip('режим без service worker');
    return;
  }

  let registration: ServiceWorkerRegistration | undefined;
  try {
    registration = await current.register({
      on_offline_ready() {
        cancel_grace();
        if (updateStarted) return;
        deploying_flag.clear();
        overlay_mode_store.set('full');
        boot_phase_store.set({ phase: 'current', detail: 'клиентский кэш подготовлен, ревизия актуальна' });
      },
    });
  } catch {
    cancel_grace();
    skip('невозможно инициализировать фоновый модуль');
    return;
  }
  cancel_grace();
  if (!registration) {
    skip('режим без service worker');
    return;
  }
  const kept = registration;

  const watched = new WeakSet<ServiceWorker>();
  const watch = (worker: ServiceWorker | null) => {
    if (!worker || watched.has(worker)) return;
    watched.add(worker);
    const check = () => {
      if (worker.state === 'activated' || worker.state === 'redundant') deploying_flag.clear();
    };
    check();
    worker.addEventListener('statechange', check);
  };
  const watch_workers = () => {
    watch(kept.installing);
    watch(kept.waiting);
  };

  deps.container()?.addEventListener('controllerchange', () => deploying_flag.clear());
  const doc = deps.document();
  const handleVisible = () => {
    if (doc?.visibilityState === 'visible') kept.update().catch(() => undefined);
  };
  doc?.addEventListener('visibilitychange', handleVisible);
  deploying_flag.set_poller(watch_workers);
  watch_workers();

  const begin_update = () => {
    updateStarted = true;
    try {
      deps.session_storage()?.setItem(POST_RELOAD_MARKER, '1');
    } catch {
      // Without the marker the next page simply starts in the full mode.
    }
    deploying_flag.set();
    overlay_mode_store.set('sw-update-only');
    boot_phase_store.set({ phase: 'deploying', detail: '' });
  };

  if (kept.installing) begin_update();
  kept.addEventListener('updatefound', () => {
    cancel_grace();
    begin_update();
    watch_workers();
    setTimeout(watch_workers, 0);
  });

  kept.update().catch(() => undefined);
  grace = setTimeout(() => {
    grace = null;
    if (!updateStarted && boot_phase_store.get().phase === 'checking') {
      boot_phase_store.set({ phase: 'current', detail: 'актуальная сборка, обновления не требуются' });
    }
  }, GRACE_MS);
}
