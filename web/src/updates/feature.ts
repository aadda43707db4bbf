import { lazy_slot, type AppFeature } from '../shell';
import { AndroidUpdateProvider } from './AndroidUpdateProvider';
import { DesktopUpdateProvider } from './DesktopUpdateProvider';

export const updatesFeature: AppFeature = {
  name: 'updates',
  providers: { desktopUpdate: DesktopUpdateProvider, androidUpdate: AndroidUpdateProvider },
  slots: { updateBanners: lazy_slot(() => import('./UpdateBanners'), 'UpdateBanners') },
};
