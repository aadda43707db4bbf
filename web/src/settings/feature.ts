// How settings and administration plug into the app.
import type { AppFeature } from '../shell';
import { PreferencesProvider } from './preferences/PreferencesProvider';

export const settingsFeature: AppFeature = {
  name: 'settings',
  providers: { preferences: PreferencesProvider },
};
