export { HostError, NO_BRIDGE_MESSAGE, has_host_bridge, host_bridge, invoke, listen } from './bridge';
export type { HostBridge, HostEvent } from './bridge';
export { base64_to_bytes, bytes_to_base64 } from './bytes';
export { DRAG_REGION_ATTRIBUTE, WINDOW_RESIZE_EVENT, close_resource, image_from_bytes, main_window } from './window';
export type { HostImage, WindowSize } from './window';
export {
  check_update,
  host_fetch,
  is_notification_permission_granted,
  open_os_notification_settings,
  open_url,
  os_info,
  request_notification_permission,
  restart,
  save_dialog,
  send_notification,
  set_tray_unread,
  on_notification_clicked,
  NOTIFICATION_CLICKED_EVENT,
  show_windows_toast,
  write_file,
} from './services';
export type {
  ClickedNotification,
  DesktopUpdateHandle,
  HostFetchInit,
  HostResponse,
  OsInfo,
  SaveDialogOptions,
  UpdateProgressEvent,
} from './services';
export { create_fake_host } from './fake';
export type { FakeCall, FakeHandler, FakeHost } from './fake';
