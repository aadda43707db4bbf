// How settings and administration plug into the app: the preferences at their place in the
// provider tree (the favourite workspace among them), and the administrator console's page.
import { lazy } from 'react';
import type { AppFeature } from '../shell';
import { PreferencesProvider, usePreferences } from './preferences/PreferencesProvider';

export const settingsFeature: AppFeature = {
  name: 'settings',
  providers: { preferences: PreferencesProvider },
  // The administrator console: its own chunk, loaded only at "/admin".
  pages: { admin: lazy(() => import('./admin/AdminPage')) },
  provides: { useHotWorkspace: usePreferences },
};
