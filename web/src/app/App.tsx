// The root component: checks the page's origin, picks the screen from the path and, for the
// messenger, wraps the application in its providers.
import { lazy, Suspense, useEffect, useState, type ComponentType, type LazyExoticComponent } from 'react';
import {
  hide_native_splash,
  is_native_shell,
  route_for_path,
  useSelectionGuard,
  web_origin_redirect,
  type PageScreen,
  type Screen,
} from '../shell';
import { useFeatureRegistry } from './featureRegistry';
import { MessengerShell } from './layout/MessengerShell';
import { RouteFallback } from './layout/RouteFallback';
import { RootProviders, UpdateProviders } from './RootProviders';

/** The pages of the core; features add theirs (studio's generator, administration). */
const CORE_PAGES: Partial<Record<PageScreen, LazyExoticComponent<ComponentType>>> = {
  loading: lazy(() => import('../shell/pages/LoadingPage')),
  update: lazy(() => import('../shell/pages/UpdatePage')),
  'reset-password': lazy(() => import('./pages/ResetPasswordPage').then((module) => ({ default: module.ResetPasswordPage }))),
};


/** The screen follows the path on every history pop, and on nothing else. */
function useScreen(): Screen {
  const [screen, setScreen] = useState<Screen>(route_for_path);
  useEffect(() => {
    const handlePop = () => setScreen(route_for_path());
    window.addEventListener('popstate', handlePop);
    return () => window.removeEventListener('popstate', handlePop);
  }, []);
  return screen;
}

/** In the mobile host, hides the native splash once the first frames are on screen. */
function useHideNativeSplash(isActive: boolean): void {
  useEffect(() => {
    if (!isActive || !is_native_shell()) return undefined;
    let cancelled = false;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        if (cancelled) return;
        hide_native_splash();
      });
    });
    return () => {
      cancelled = true;
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [isActive]);
}

function Page({ screen }: { screen: PageScreen }) {
  const Registered = useFeatureRegistry().pages[screen] ?? CORE_PAGES[screen];
  // A path whose feature is not part of this build shows the bare page, still named by its screen.
  if (!Registered) return <main className="route-fallback" data-screen={screen} />;
  return (
    <Suspense fallback={<RouteFallback />}>
      <Registered />
    </Suspense>
  );
}

export function App() {
  useSelectionGuard();
  const [redirect] = useState(web_origin_redirect);
  const screen = useScreen();
  useHideNativeSplash(redirect === null);

  useEffect(() => {
    if (redirect !== null) window.location.replace(redirect);
  }, [redirect]);

  if (redirect !== null) return <RouteFallback />;
  if (screen !== 'app') return <Page screen={screen} />;
  return (
    <UpdateProviders>
      <RootProviders>
        <MessengerShell />
      </RootProviders>
    </UpdateProviders>
  );
}

export { App as app_root };
