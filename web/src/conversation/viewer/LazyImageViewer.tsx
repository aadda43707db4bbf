import { lazy, Suspense } from 'react';
import type { ImageViewerProps } from './ImageViewer';

const ImageViewer = lazy(() => import('./ImageViewer'));

/** The viewer and its zoom library load the first time a picture is opened. */
export function LazyImageViewer(props: ImageViewerProps & { isOpen: boolean }) {
  const { isOpen, ...rest } = props;
  if (!isOpen) return null;
  return (
    <Suspense fallback={null}>
      <ImageViewer {...rest} />
    </Suspense>
  );
}

export { LazyImageViewer as image_viewer };
export type { ImageViewerProps };
