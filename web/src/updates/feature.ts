import type { AppFeature } from '../shell';
import { AndroidUpdateProvider } from './AndroidUpdateProvider';
import { DesktopUpdateProvider } from './DesktopUpdateProvider';
import { UpdateBanners } from './UpdateBanners';

export const updatesFeature: AppFeature = {
  name: 'updates',
  providers: { desktopUpdate: DesktopUpdateProvider, androidUpdate: AndroidUpdateProvider },
  slots: { updateBanners: UpdateBanners },
};
