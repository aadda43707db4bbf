// The crop dialog for other screens, loaded only when a picture is picked: the cropper is large.
import { lazy } from 'react';

export const LazyImageCropDialog = lazy(() => import('./ImageCropDialog'));
