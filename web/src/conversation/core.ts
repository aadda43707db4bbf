// The one door from the chat's pieces to the application's core modules: when the core moves,
// only this file follows it.
export { MaskIcon } from '../shell/layout/MaskIcon';
export {
  current_platform,
  haptic_tap,
  is_desktop_shell,
  is_first_party_host,
  is_native_shell,
  resolve_media_url,
  same_api_origin,
  effective_api_origin,
  api_url,
  use_mobile_layout,
  MOBILE_LAYOUT_QUERY,
  clamp_width,
  read_pane_width,
  write_pane_width,
  useAppEvent,
  on_app_event,
  DropdownMenu,
} from '../shell';
export type { PaneSpec, AppFeature, ShellSlotProps, DropdownMenuItem } from '../shell';
export { has_host_bridge, save_dialog, write_file } from '../host';
export { api_fetch, bearer_headers, get_session_token } from '../session';
export type { AvatarPick } from '../session';
export {
  envelope_list_preview,
  envelope_preview_text,
  envelope_reaction,
  get_at_rest_key,
  icon_emoji_label,
  icon_emoji_picture_path,
  is_ai_bot,
  is_icon_emoji_key,
  is_file_ref,
  is_image_ref,
  is_voice_ref,
  is_system_user,
  open_at_rest,
  open_user_db,
  ordered_icon_keys,
  parse_envelope,
  is_row_deleted,
  picker_sticker_packs,
  push_recent_icon_key,
  read_picker_tab,
  seal_at_rest,
  sticker_picture_path,
  is_tinted_sticker_pack,
  user_display_name,
  write_picker_tab,
} from '../messaging';
export type {
  AttachmentRef,
  ChatAttachmentDraft,
  ChatEditDraft,
  ChatReplyDraft,
  FileRef,
  ImageRef,
  InlineKeyRef,
  LocalMessageRow,
  MessageEnvelope,
  ReactionSummary,
  ReactionsByMessageId,
  UploadProgress,
  UserDb,
  VoiceRef,
} from '../messaging';
export { is_native_shell as is_mobile_host } from '../shell';
/** The mobile host's pickers, loaded the first time the attach menu uses them. */
export const load_native_pickers = () => import('../shell/nativeAttachmentPick');
