// Public face of the shell: platform tests, themes, sounds, boot values, routing, navigation,
// layout primitives and the contract by which features plug into the app.
export type { Platform, EditionId, EditionRecord, PlatformEnv, PageLike, CapacitorLike, OriginSettings } from './platform';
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
export { useMobileLayout, use_mobile_layout, MOBILE_LAYOUT_QUERY } from './useMobileLayout';
export type { SessionResetCallback, SessionResetRegistry } from './SessionResetProvider';
export { SessionResetProvider, useSessionResetRegistry, create_session_reset_registry } from './SessionResetProvider';
export { useResetOnLogout } from './useResetOnLogout';
export { strict_context } from './strictContext';
export { assertNever } from './assertNever';
export type { AppEventDetails, AppEventName, DocsPageMeta } from './appEvents';
export { raise_app_event, on_app_event } from './appEvents';
export { useAppEvent } from './useAppEvent';
export type {
  AppFeature,
  PageScreen,
  ProviderComponent,
  ProviderPlace,
  ShellSlot,
  ShellSlotProps,
  SlotComponent,
} from './appFeature';
export { PROVIDER_PLACES, SHELL_SLOTS, lazy_named, lazy_slot } from './appFeature';
export type { FeaturePorts, PortName } from './featurePorts';
export { FeaturePortsProvider, useFeaturePorts } from './featurePorts';

export type { ThemeId, ThemePreset, ThemePreference, ThemePalette, Tactility, VisualMode } from './theme/theme';
export {
  apply_theme,
  apply_saved_theme,
  theme_palette_ramp,
  tactility_label,
  THEME_PRESETS,
  THEME_STORAGE_KEY,
  TACTILITY_LEVELS,
} from './theme/theme';
export { ThemeProvider, useTheme, type ThemeContextValue } from './theme/ThemeProvider';

export type { SoundSettings, UiSound } from './sounds';
export { play_ui_sound, preview_ui_sound, read_sound_settings, save_sound_settings } from './sounds';
export { haptic_tap, haptic_error } from './haptics';
export { hide_native_splash } from './nativeSplash';
export { useSelectionGuard, selection_guard } from './selectionGuard';

export type { BootPhase, BootPhaseName, BootOverlayMode, BootItem, BootItemKey, BootItemState, Observable } from './boot/bootState';
export { boot_phase_store, overlay_mode_store, deploying_flag, after_update_load, initial_boot_items } from './boot/bootState';
export { start_boot_flow, set_service_worker_registrar, DESKTOP_HOST_NAME, type ServiceWorkerRegistrar } from './boot/bootFlow';
export type { Screen } from './routing/routes';
export { route_for_path, web_origin_redirect } from './routing/routes';
export { open_external_url, open_own_link_through_host } from './pages/openExternal';
export { is_http_url, http_url_or_null } from './links/httpLinks';

export type { ShellView, ShellViewAction, SidebarWorkspace, SidebarTab, ContentScreen } from './layout/shellView';
export { initial_shell_view, shell_view_reducer } from './layout/shellView';
export type { PaneWidths, PaneSpec } from './layout/paneWidths';
export { usePaneWidths, use_pane_widths, clamp_width, read_pane_width, write_pane_width } from './layout/paneWidths';
export { PaneResizeHandle } from './layout/PaneResizeHandle';
export { BootOverlay } from './layout/BootOverlay';
export { ConnectionOverlay, useReconnectOverlayDelay, type ConnState } from './layout/ConnectionOverlay';
export { VersionBlockedScreen, VERSION_BLOCKED_TEXT } from './layout/VersionBlockedScreen';
export { LogoMark, logo_mark } from './layout/LogoMark';
export {
  DesktopNotificationBanner,
  WebPushBanner,
  useDesktopTestToast,
  type DesktopNotificationPort,
  type WebPushPort,
  type PermissionState,
} from './layout/NotificationBanners';
export { TopBar, top_bar, type TopBarProps } from './layout/TopBar';
export { DesktopTitleBar, DesktopWindowControls, desktop_title_bar, desktop_window_controls, type WindowControlsPort } from './layout/DesktopTitleBar';
export { connection_label, type ConnectionQualityName } from './layout/topBarLabel';
export { set_taskbar_badge } from './badges/taskbarBadge';
export { update_tray_unread } from './badges/trayUnread';
export { set_app_badge } from './badges/appBadge';
export type { NavTarget, NavEntry, TopicLabels, DocPane, NavigationActions, DeepLinkTarget, DeepLinkActions } from './navigation';
export {
  NAV_STATE_KEY,
  navigation_mode,
  read_nav_entry,
  nav_target_key,
  is_navigation_state,
  is_settings_state,
  useMobileHistory,
  useNavigationBack,
  useOverlayHistoryEntry,
  parse_deep_link,
  is_uuid_v4,
  set_pending_entity,
  usePendingEntity,
  is_in_app_link,
  link_target_for,
  useDeepLinks,
  DEEP_LINK_FAILED_WARNING,
  useEdgeSwipeBack,
  usePullToRefresh,
  useKeyboardInset,
} from './navigation';
