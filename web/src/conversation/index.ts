// The chat's pieces, for pages that draw them alone; the app reaches the chat through its feature.
// Each piece brings its own style sheet.
import './styles/chatStyles';

export { MessageBubble, message_bubble, type MessageBubbleProps } from './display/MessageBubble';
export type { BubbleAi, BubbleAuthorView, BubbleContext, BubbleHandlers, BubbleMessage, RemoteAuthor } from './display/bubbleTypes';
export { MessageText, message_text } from './display/MessageText';
export type { MentionContext } from './display/textSegments';
export { aggregate_reactions, type AggregatedReactions } from './display/reactions';
export { delivery_status_icon, type DeliveryIcon } from './display/deliveryStatus';
export {
  presence_label,
  relative_age_label,
  relative_time_label,
  short_age_label,
  message_time_label,
  clock_label,
  panel_time_label,
  sidebar_preview_time_label,
  type PresenceStatus,
} from './display/timeLabels';
export { strip_memory_markers } from './display/memoMarkers';
export { is_http_url, link_target_for } from './display/linkRules';
export { SpecialCardsProvider, type SpecialCardRenderers } from './display/specialCards';

export { PeerProfile, peer_profile, type PeerProfileProps, type ProfilePeer } from './profile/PeerProfile';
export { LazyImageViewer, image_viewer, type ImageViewerProps } from './viewer/LazyImageViewer';
export { save_file_from_url, save_text_file, clean_file_name, type SaveResult } from './saving/saveFile';
export { copy_image_to_clipboard, image_blob_for_clipboard, images_from_transfer } from './saving/clipboardImage';

export { AttachmentTransferProvider, type AttachmentTransfer, type AttachmentScope, type CardRef, type DownloadProgress } from './cards/attachmentTransfer';
export type { UpscaleHook, UpscaleOffer, UpscaleRequest } from './cards/UpscaleDialog';
export { FileCard, file_card } from './cards/FileCard';
export { ImageCard, image_card } from './cards/ImageCard';
export { VoiceCard, voice_card } from './cards/VoiceCard';
export { LinkPreviewCard, link_preview_card } from './cards/LinkPreviewCard';
export { read_cached_image, write_cached_image, prune_attachment_cache, clear_attachment_cache } from './cards/attachmentCache';
export {
  read_attachment_cache_settings,
  write_attachment_cache_settings,
  DEFAULT_CACHE_MAX_MB,
  ATTACHMENT_ROW_LIMIT_MB,
  ATTACHMENT_CACHE_SETTINGS_EVENT,
  ATTACHMENT_CACHE_SETTINGS_KEY,
  type AttachmentCacheSettings,
} from './cards/cacheSettings';
export { read_link_preview, write_link_preview } from './cards/linkPreviewCache';
export { fetch_link_preview, fetch_link_preview_image, type LinkPreviewAnswer } from './cards/linkPreviewApi';

export { MessageComposer, type MessageComposerProps } from './composer/MessageComposer';
export type { ComposerActions, ComposerAiChat, ComposerSettings, ComposerState } from './composer/composerTypes';
export type { HintItem, MemberLike } from './composer/mentions';
export { mention_suggestions } from './composer/mentions';
export { useTypingPresence, useTypingPresence as use_typing_presence, type TypingPresenceOptions } from './composer/useTypingPresence';
export { useAiStreamWatchdog, useAiStreamWatchdog as ai_stream_watchdog, stream_progress_key } from './composer/aiChat';
export { VoiceRecorderButton } from './voice/VoiceRecorderButton';
export type { VoiceRecording } from './voice/voiceRecorder';

export { conversationFeature } from './feature';
export { ConversationSourcesProvider, useConversationSources, type ConversationSources, type SessionSource, type TopicViewInfo, type TopicActions, type TopicNotifyMode } from './sources';
export type { ContactsSource, PinsSource, PinEntity, SidebarContact, IncomingRequest, SidebarPreview } from './sidebar/sidebarTypes';
export { ChatsSection, ChatsSection as contacts_list } from './sidebar/ChatsSection';
export { ConversationView, ConversationView as conversation_view, conversation_scroll_id } from './view/ConversationView';
export { ChatFilesPanel, chat_files_panel } from './rail/ChatFilesPanel';
export { useConversationScroll, conversation_scroll_manager } from './scroll/useConversationScroll';
export { dm_list_order, normalize_contact_name } from './sidebar/dmListOrder';
export { WorkspaceSearchPanel } from './search/WorkspaceSearchPanel';
export type { WorkspaceSearchSelection } from './search/workspaceSearch';
export { request_search_jump } from './search/searchJumpRequest';
