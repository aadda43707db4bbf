// How settings and administration plug into the app.
import { lazy } from 'react';
import type { AppFeature } from '../shell';
import { PreferencesProvider } from './preferences/PreferencesProvider';

export const settingsFeature: AppFeature = {
  name: 'settings',
  providers: { preferences: PreferencesProvider },
  // The administrator console: its own chunk, loaded only at "/admin".
  pages: { admin: lazy(() => import('./admin/AdminPage')) },
};
