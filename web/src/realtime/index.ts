export type { RealtimeFrame, FramePayload, ServerFrameType, ServerPayload } from './frames';
export { realtimeFrameSchema, parse_frame_text, build_frame, random_uuid_v4, serverPayloadSchemas, SERVER_FRAME_TYPES } from './frames';
export type { SocketState } from './socketModel';
export { RealtimeSocket, realtime_socket_url } from './socket';
export type { SocketEnv, WebSocketLike } from './socket';
export type { RelayConn, RelayState, RelayAction, RelayModel, RelayEvent, RelayEffect } from './relayModel';
export { relay_model_step, relay_reducer, initialRelayState, PRE_LOGIN_FRAME_TYPES } from './relayModel';
export { RelayCoordinator, RelayStore } from './relayCoordinator';
export type { RelayTransport } from './relayCoordinator';
export { TabLeaderElection, LEADER_LOCK_NAME, browser_election_env } from './election';
export type { ElectionEnv } from './election';
export type { TabSyncMessage, TabChannelLike } from './tabChannel';
export { broadcast_tab, on_tab_message, page_tab_channel, TAB_CHANNEL_NAME } from './tabChannel';
export type { FrameRouterDeps, RealtimeIdentityKeys, RealtimeIdentityRow } from './routerDeps';
export { route_frame, install_frame_router_deps, HIDE_BOOT_AFTER_AUTH_MS } from './router';
export { register_frame_handlers, useFrameHandlers, frame_owners, ROUTER_FRAME_TYPES } from './frameOwners';
export type { FrameHandler, FrameHandlers, OwnedFrameType } from './frameOwners';
export { register_login_steps, useLoginSteps } from './loginSteps';
export type { LoginPayload, LoginSteps } from './loginSteps';
export { register_sync_cursor, useSyncCursor } from './syncCursor';
export type { SyncCursor } from './syncCursor';
export { announce_contacts_changed, announce_messages_changed, on_change_notice, useChangeNotices } from './changeNotices';
export type { ChangeNotice } from './changeNotices';
export { RealtimeChannel } from './channel';
export type { RealtimeSnapshot } from './channel';
export { connection_quality } from './connectionQuality';
export type { ConnectionQuality } from './connectionQuality';
export { RealtimeProvider, useRealtime, CLIENT_VERSION } from './RealtimeProvider';
export type { RealtimeContextValue, RealtimeLogin, RealtimeProviderProps } from './RealtimeProvider';
export {
  has_notification_permission,
  notification_permission_state,
  request_notification_permission,
  show_os_notification,
  notify_if_allowed,
  open_notification_settings,
} from './notifications';
export type { NotificationPermissionState } from './notifications';
export {
  notify_new_dm,
  notify_new_topic_message,
  with_message_in_fallback,
  dm_notification,
  topic_notification,
  NEW_DM_BODY,
  NEW_TOPIC_MESSAGE_BODY,
  UNKNOWN_AUTHOR_LABEL,
} from './messageAlerts';
export type { AlertEnv } from './messageAlerts';
export { on_notification_opened, type NotificationTarget } from './notificationClicks';
