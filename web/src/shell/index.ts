export type {
  Platform,
  EditionId,
  EditionRecord,
  PlatformEnv,
  PageLike,
  CapacitorLike,
  OriginSettings,
} from './platform';
export {
  create_platform,
  current_platform,
  is_desktop_shell,
  is_native_shell,
  is_android_native,
  is_ios_like,
  is_standalone_pwa,
  is_first_party_host,
  is_allowed_host,
  is_second_edition_host,
  same_api_origin,
  api_origin,
  effective_api_origin,
  api_url,
  resolve_media_url,
  fixed_api_origin,
  strip_trailing_slashes,
  current_edition,
  is_second_edition,
} from './platform';
export { use_mobile_layout, MOBILE_LAYOUT_QUERY } from './useMobileLayout';
export type { SessionResetCallback, SessionResetRegistry } from './SessionResetProvider';
export {
  SessionResetProvider,
  useSessionResetRegistry,
  create_session_reset_registry,
} from './SessionResetProvider';

export type { ThemeId, ThemePreset, ThemePreference, ThemePalette, Tactility, VisualMode } from './theme/theme';
export {
  apply_theme,
  apply_saved_theme,
  theme_palette_ramp,
  tactility_label,
  THEME_PRESETS,
  THEME_STORAGE_KEY,
  THEME_CHANGE_EVENT,
  TACTILITY_LEVELS,
} from './theme/theme';
export { ThemeProvider, useTheme, type ThemeContextValue } from './theme/ThemeProvider';

export type { SoundSettings, UiSound } from './sounds';
export {
  play_ui_sound,
  preview_ui_sound,
  read_sound_settings,
  save_sound_settings,
  SOUND_SETTINGS_EVENT,
} from './sounds';
export { haptic_tap, haptic_error } from './haptics';

export type { BootPhase, BootPhaseName, BootOverlayMode } from './boot/bootState';
export { boot_phase_store, overlay_mode_store, deploying_flag, after_update_load } from './boot/bootState';
export { start_boot_flow, set_service_worker_registrar, DESKTOP_HOST_NAME, type ServiceWorkerRegistrar } from './boot/bootFlow';
export type { Screen } from './routing/routes';
export { route_for_path, web_origin_redirect } from './routing/routes';
// The root component and the provider tree are reached through './App' and './providers'
// directly: providers import this module, and a re-export here would close a cycle.
