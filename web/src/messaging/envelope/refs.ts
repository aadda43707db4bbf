// Attachment references: which forms are valid, by kind and storage, and the read-only form of
// older clients that carries its key inline.
import type {
  AttachmentKind,
  AttachmentStorage,
  FileRef,
  FileRefDm,
  FileRefServer,
  FileRefService,
  FileRefVault,
  ImageRef,
  ImageRefDm,
  ImageRefServer,
  ImageRefVault,
  InlineKeyRef,
  VoiceRef,
  VoiceRefDm,
  VoiceRefServer,
  VoiceRefVault,
} from './types';
import { is_number, is_number_array, is_object, is_safe_id, type Json } from './values';

const OWNER_FIELD: Record<Exclude<AttachmentStorage, 'service'>, string> = {
  server: 'workspace_id',
  dm: 'peer_id',
  vault: 'vault_id',
};

function has_storage(ref: unknown, kind: AttachmentKind, storage: AttachmentStorage): ref is Json {
  if (!is_object(ref) || ref.kind !== kind || ref.storage !== storage) return false;
  if (!is_safe_id(ref.blob_id) || typeof ref.mime !== 'string') return false;
  return storage === 'service' || is_safe_id(ref[OWNER_FIELD[storage]]);
}

function image_fields(ref: Json): boolean {
  return is_number(ref.width) && is_number(ref.height);
}
function file_fields(ref: Json): boolean {
  return typeof ref.filename === 'string' && is_number(ref.byte_length);
}

export const is_server_image_ref = (ref: unknown): ref is ImageRefServer => has_storage(ref, 'image', 'server') && image_fields(ref);
export const is_dm_image_ref = (ref: unknown): ref is ImageRefDm => has_storage(ref, 'image', 'dm') && image_fields(ref);
export const is_vault_image_ref = (ref: unknown): ref is ImageRefVault => has_storage(ref, 'image', 'vault') && image_fields(ref);
export const is_server_file_ref = (ref: unknown): ref is FileRefServer => has_storage(ref, 'file', 'server') && file_fields(ref);
export const is_service_file_ref = (ref: unknown): ref is FileRefService => has_storage(ref, 'file', 'service') && file_fields(ref);
export const is_dm_file_ref = (ref: unknown): ref is FileRefDm => has_storage(ref, 'file', 'dm') && file_fields(ref);
export const is_vault_file_ref = (ref: unknown): ref is FileRefVault => has_storage(ref, 'file', 'vault') && file_fields(ref);
export const is_server_voice_ref = (ref: unknown): ref is VoiceRefServer => has_storage(ref, 'voice', 'server') && is_number(ref.duration_ms);
export const is_dm_voice_ref = (ref: unknown): ref is VoiceRefDm =>
  has_storage(ref, 'voice', 'dm') && is_number(ref.duration_ms) && is_number_array(ref.waveform);
export const is_vault_voice_ref = (ref: unknown): ref is VoiceRefVault =>
  has_storage(ref, 'voice', 'vault') && is_number(ref.duration_ms) && is_number_array(ref.waveform);

const STORAGE_VALIDATORS: Record<AttachmentKind, ReadonlyArray<(ref: unknown) => boolean>> = {
  image: [is_server_image_ref, is_dm_image_ref, is_vault_image_ref],
  file: [is_server_file_ref, is_service_file_ref, is_dm_file_ref, is_vault_file_ref],
  voice: [is_server_voice_ref, is_dm_voice_ref, is_vault_voice_ref],
};

function is_inline_key_ref(ref: unknown, kind: AttachmentKind): ref is InlineKeyRef {
  if (!is_object(ref) || ref.kind !== kind || !is_safe_id(ref.blob_id)) return false;
  if (STORAGE_VALIDATORS[kind].some((validate) => validate(ref))) return false;
  if (typeof ref.key_b64 !== 'string' || typeof ref.nonce_b64 !== 'string' || !is_number(ref.cipher_byte_length)) return false;
  return kind !== 'file' || typeof ref.filename === 'string';
}

export const is_inline_image_ref = (ref: unknown): ref is InlineKeyRef => is_inline_key_ref(ref, 'image');
export const is_inline_file_ref = (ref: unknown): ref is InlineKeyRef => is_inline_key_ref(ref, 'file');
export const is_inline_voice_ref = (ref: unknown): ref is InlineKeyRef => is_inline_key_ref(ref, 'voice');

function is_any_form(ref: unknown, kind: AttachmentKind): boolean {
  return STORAGE_VALIDATORS[kind].some((validate) => validate(ref)) || is_inline_key_ref(ref, kind);
}
export const is_image_ref = (ref: unknown): ref is ImageRef | InlineKeyRef => is_any_form(ref, 'image');
export const is_file_ref = (ref: unknown): ref is FileRef | InlineKeyRef => is_any_form(ref, 'file');
export const is_voice_ref = (ref: unknown): ref is VoiceRef | InlineKeyRef => is_any_form(ref, 'voice');
