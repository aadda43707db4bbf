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
