// Uploads by where the attachment will live. Ids go into paths encoded and into queries through
// URLSearchParams: they come from other people's messages as often as from our own state.
import { get_session_token, NO_TOKEN_TEXT } from '../../session';
import { upload_blob_direct, type BlobIdAnswer } from './directUpload';
import { PresignNotAvailableError, upload_blob_presigned } from './presignedUpload';
import type { ProgressReporter } from './transferProgress';

export type UploadOptions = { report?: ProgressReporter; signal?: AbortSignal };

function require_token(): void {
  if (!get_session_token()) throw new Error(NO_TOKEN_TEXT);
}

/** Lower-case hex SHA-256 of the bytes. */
export async function sha256_hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function presigned_or_direct(upload: () => Promise<BlobIdAnswer>, direct: () => Promise<BlobIdAnswer>): Promise<BlobIdAnswer> {
  try {
    return await upload();
  } catch (error) {
    if (error instanceof PresignNotAvailableError) return direct();
    throw error;
  }
}

export async function upload_workspace_blob(workspaceId: string, topicId: string, bytes: Uint8Array, options: UploadOptions = {}): Promise<BlobIdAnswer> {
  require_token();
  const { report, signal } = options;
  report?.({
    phase: 'preparing',
    loaded: 0,
    total: bytes.length,
    label: 'Считаем хэш файла...',
    detail: 'Проверяем, не загружали ли этот файл раньше',
    approximate: true,
  });
  const hash = await sha256_hex(bytes);
  const scope = { workspace_id: workspaceId, topic_id: topicId, content_sha256_hex: hash };
  return presigned_or_direct(
    () =>
      upload_blob_presigned({
        presignBody: { domain: 'workspace', ...scope },
        confirmBody: (blobId) => ({ domain: 'workspace', blob_id: blobId, ...scope, byte_size: bytes.length }),
        bytes,
        report,
        signal,
      }),
    () =>
      upload_blob_direct(
        `/api/workspaces/${encodeURIComponent(workspaceId)}/topics/${encodeURIComponent(topicId)}/blobs`,
        bytes,
        'загрузка в workspace',
        report,
        signal,
      ),
  );
}

export async function upload_vault_blob(vaultId: string, bytes: Uint8Array, options: UploadOptions = {}): Promise<BlobIdAnswer> {
  require_token();
  const { report, signal } = options;
  return presigned_or_direct(
    () =>
      upload_blob_presigned({
        presignBody: { domain: 'vault', vault_id: vaultId },
        confirmBody: (blobId) => ({ domain: 'vault', blob_id: blobId, vault_id: vaultId, byte_size: bytes.length }),
        bytes,
        report,
        signal,
      }),
    () => upload_blob_direct(`/api/vault-upload?${new URLSearchParams({ vault_id: vaultId })}`, bytes, 'vault upload', report, signal),
  );
}

export async function upload_dm_blob(peerId: string, bytes: Uint8Array, mime: string, options: UploadOptions = {}): Promise<BlobIdAnswer> {
  require_token();
  const query = new URLSearchParams({ peer_id: peerId, mime: mime.trim() || 'application/octet-stream' });
  return upload_blob_direct(`/api/dm-uploads?${query}`, bytes, 'ошибка загрузки DM', options.report, options.signal);
}
