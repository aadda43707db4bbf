// The root component: checks the page's origin, picks the screen from the path and, for the
// messenger, wraps the application in its providers.
import { lazy, Suspense, useEffect, useState, type ReactNode } from 'react';
import { hide_native_splash } from './nativeSplash';
import { is_native_shell } from './platform';
import { AndroidUpdateProvider, DesktopUpdateProvider } from './providers/UpdateProviders';
import { RootProviders } from './providers/RootProviders';
import { route_for_path, web_origin_redirect, type Screen } from './routing/routes';
import { useSelectionGuard } from './selectionGuard';
import { MessengerScreen } from './pages/MessengerScreen';

const GeneratorPage = lazy(() => import('./pages/GeneratorPage'));
const AdminPage = lazy(() => import('./pages/AdminPage'));
const LoadingPage = lazy(() => import('./pages/LoadingPage'));
const UpdatePage = lazy(() => import('./pages/UpdatePage'));
const ResetPasswordPage = lazy(() =>
  import('./pages/ResetPasswordPage').then((module) => ({ default: module.ResetPasswordPage })),
);

/** What stands in while a page chunk loads or while the page leaves for another origin. */
export function RouteFallback() {
  return <div className="route-fallback" data-testid="route-fallback" />;
}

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

function lazyPage(page: ReactNode) {
  return <Suspense fallback={<RouteFallback />}>{page}</Suspense>;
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

  switch (screen) {
    case 'generator':
      return lazyPage(<GeneratorPage />);
    case 'admin':
      return lazyPage(<AdminPage />);
    case 'loading':
      return lazyPage(<LoadingPage />);
    case 'reset-password':
      return lazyPage(<ResetPasswordPage />);
    case 'update':
      return lazyPage(<UpdatePage />);
    case 'app':
      return (
        <DesktopUpdateProvider>
          <AndroidUpdateProvider>
            <RootProviders>
              <MessengerScreen />
            </RootProviders>
          </AndroidUpdateProvider>
        </DesktopUpdateProvider>
      );
  }
}

export { App as app_root };
