// Settings and administration. Nothing else leaves this folder.
export { settingsFeature } from './feature';
export {
  PreferencesProvider,
  PreferencesStateProvider,
  usePreferences,
  HOT_WORKSPACE_SAVE_FAILED,
  type PreferencesContextValue,
  type PreferencesApi,
} from './preferences/PreferencesProvider';
export { DEFAULT_PREFERENCES, normalize_preferences, fetch_preferences, patch_preferences, type Preferences } from './preferences/preferencesApi';
