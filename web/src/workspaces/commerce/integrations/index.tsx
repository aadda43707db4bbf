// The integrations dialog loads with its first opening: most sessions never open it.
import { lazy, Suspense } from 'react';
import type { IntegrationsDialogProps } from './IntegrationsDialog';

const LazyDialog = lazy(() => import('./IntegrationsDialog').then((module) => ({ default: module.IntegrationsDialog })));

export function IntegrationsDialog(props: IntegrationsDialogProps) {
  return (
    <Suspense fallback={null}>
      <LazyDialog {...props} />
    </Suspense>
  );
}
