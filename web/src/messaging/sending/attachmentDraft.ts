// The composer's attachment draft: up to ten prepared images, or one prepared file. Preview URLs
// are object URLs; every path that drops a draft item releases its URL.
import { prepare_image_for_upload, prepare_picked_file, type PreparedFile, type PreparedImage } from '../attachments';
import type { ImageDraftItem } from '../chatTypes';
import { error_text, set_error, type MessagingEnv } from '../messagingEnv';
import { release_draft } from './composerDraft';
import { MAX_DRAFT_IMAGES } from './outboxRules';

const VIDEO_LABEL = 'Сжимаем видео...';

export type DraftPreparation = {
  image(file: File): Promise<PreparedImage>;
  file(file: File, onVideoProgress: (fraction: number) => void): Promise<PreparedFile>;
  previewUrl(bytes: Uint8Array, mime: string): string;
};

export const default_draft_preparation: DraftPreparation = {
  image: prepare_image_for_upload,
  file: prepare_picked_file,
  previewUrl: (bytes, mime) => URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: mime })),
};

function is_video(mime: string): boolean {
  return mime.startsWith('video/');
}

/** `pickChatImage`: adds pictures up to ten in the draft; a file draft gives way to them. */
export async function pick_chat_images(env: MessagingEnv, picked: File | File[], prepare = default_draft_preparation): Promise<void> {
  const files = (Array.isArray(picked) ? picked : [picked]).filter((file) => file.size > 0);
  if (files.length === 0) return;
  const before = env.getState().chatAttachmentDraft;
  const kept = before?.kind === 'images' ? before.items : [];
  const room = Math.max(0, MAX_DRAFT_IMAGES - kept.length);
  const added: ImageDraftItem[] = [];
  try {
    for (const file of files.slice(0, room)) {
      const image = await prepare.image(file);
      added.push({ kind: 'image', bytes: image.plainBytes, mime: image.mime, width: image.width, height: image.height, previewUrl: prepare.previewUrl(image.plainBytes, image.mime) });
    }
  } catch (error) {
    release_draft({ kind: 'images', items: added });
    set_error(env, error_text(error));
    return;
  }
  if (added.length === 0) return;
  if (before?.kind === 'file') release_draft(before);
  const current = env.getState().chatAttachmentDraft;
  const base = current?.kind === 'images' ? current.items : [];
  env.dispatch({ type: 'set-chat-attachment-draft', draft: { kind: 'images', items: [...base, ...added].slice(0, MAX_DRAFT_IMAGES) } });
}

/** `pickChatFile`: the draft becomes this one file, prepared by the attachment policy. */
export async function pick_chat_file(env: MessagingEnv, file: File, prepare = default_draft_preparation): Promise<void> {
  const showVideoProgress = (fraction: number) =>
    env.dispatch({
      type: 'set-chat-upload',
      upload: { phase: 'preparing', label: VIDEO_LABEL, loaded: Math.round(Math.min(1, Math.max(0, fraction)) * 100), total: 100 },
    });
  let prepared: PreparedFile;
  try {
    prepared = await prepare.file(file, showVideoProgress);
  } catch (error) {
    set_error(env, error_text(error));
    return;
  } finally {
    if (env.getState().chatUpload?.label === VIDEO_LABEL) env.dispatch({ type: 'set-chat-upload', upload: null });
  }
  release_draft(env.getState().chatAttachmentDraft);
  const previewUrl = is_video(prepared.mime) ? prepare.previewUrl(prepared.plainBytes, prepared.mime) : undefined;
  env.dispatch({
    type: 'set-chat-attachment-draft',
    draft: { kind: 'file', bytes: prepared.plainBytes, mime: prepared.mime, filename: prepared.filename, ...(previewUrl ? { previewUrl } : {}) },
  });
}

/** `removeChatImage`. */
export function remove_chat_image(env: MessagingEnv): void {
  release_draft(env.getState().chatAttachmentDraft);
  env.dispatch({ type: 'set-chat-attachment-draft', draft: null });
}

/** `removeChatImageAt`: one picture out; the draft goes when it held the last one. */
export function remove_chat_image_at(env: MessagingEnv, index: number): void {
  const draft = env.getState().chatAttachmentDraft;
  if (draft?.kind !== 'images' || index < 0 || index >= draft.items.length) return;
  const removed = draft.items[index];
  release_draft({ kind: 'images', items: [removed] });
  const items = draft.items.filter((_, i) => i !== index);
  env.dispatch({ type: 'set-chat-attachment-draft', draft: items.length > 0 ? { kind: 'images', items } : null });
}
