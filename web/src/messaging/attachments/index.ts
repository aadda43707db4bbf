// Attachment transfer: what may be attached, how it is prepared, uploaded and fetched back.
export {
  MAX_ATTACHMENT_BYTES,
  REFUSED_TYPE_TEXT,
  EMPTY_FILE_TEXT,
  TOO_LARGE_TEXT,
  file_extension,
  clean_attachment_name,
  clean_attachment_type,
  is_attachment_allowed,
  is_video_file,
  check_attachment_size,
} from './attachmentPolicy';
export {
  UPLOAD_IMAGE_LONGEST_SIDE,
  UPLOAD_JPEG_QUALITY,
  is_image_file,
  fit_within,
  prepare_image_for_upload,
  downscale_image,
  type PreparedImage,
} from './imagePreparation';
export { prepare_picked_file } from './filePreparation';
export type { PreparedFile } from './preparedFile';
export { VIDEO_TOO_LARGE_TEXT } from './videoTranscoding';
export type { TransferPhase, TransferProgress, ProgressReporter } from './transferProgress';
export { is_transient_transfer_error } from './transferRetry';
export { put_to_signed_url } from './storagePut';
export { upload_blob_direct, type BlobIdAnswer } from './directUpload';
export { upload_blob_presigned, PresignNotAvailableError, type PresignBody, type ConfirmBody, type PresignedUpload } from './presignedUpload';
export { upload_workspace_blob, upload_vault_blob, upload_dm_blob, sha256_hex, type UploadOptions } from './blobUploads';
export {
  download_blob,
  download_workspace_blob,
  download_vault_blob,
  download_dm_blob,
  download_legacy_upload,
  download_service_blob,
} from './blobDownloads';
export {
  get_dm_blob_url,
  get_workspace_blob_url,
  get_vault_blob_url,
  get_dm_image_urls,
  clear_signed_url_cache,
  type DmUrlVariant,
} from './signedUrls';
export { download_attachment, attachment_signed_url, attachment_transfer, type TransferRef, type TransferScope } from './attachmentTransfer';
export { run_upload_task, PHASE_LABELS, type UploadTaskOptions } from './uploadProgressTask';
