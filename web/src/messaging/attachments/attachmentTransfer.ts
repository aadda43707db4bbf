// The attachment transfer the chat's cards use: the plain bytes of any reference form, and the
// viewing URLs of the forms that have them. Legacy references carry their own key; their bytes
// are a secret box stored where the message lived (the vault store in a vault, else the legacy
// upload store).
import { is_inline_image_ref, is_inline_file_ref, is_inline_voice_ref } from '../envelope';
import type { AttachmentRef, InlineKeyRef } from '../envelope';
import { base64_to_bytes, initSodium, secretbox_decrypt } from '../sodium';
import {
  download_dm_blob,
  download_legacy_upload,
  download_service_blob,
  download_vault_blob,
  download_workspace_blob,
  INVALID_REF_TEXT,
} from './blobDownloads';
import { get_dm_blob_url, get_dm_image_urls, get_vault_blob_url, get_workspace_blob_url } from './signedUrls';
import type { ProgressReporter } from './transferProgress';

export type TransferRef = AttachmentRef | InlineKeyRef;
export type TransferScope = { vaultId: string | null };
export type CardProgress = { phase: 'downloading' | 'processing'; loaded: number; total: number };

const LEGACY_OPEN_FAILED_TEXT = 'не удалось расшифровать вложение';

function is_inline(ref: TransferRef): ref is InlineKeyRef {
  return is_inline_image_ref(ref) || is_inline_file_ref(ref) || is_inline_voice_ref(ref);
}

function storage_of(ref: TransferRef): string | null {
  const storage = (ref as { storage?: unknown }).storage;
  return typeof storage === 'string' ? storage : null;
}

function owner(ref: TransferRef, field: 'workspace_id' | 'peer_id' | 'vault_id'): string {
  const value = (ref as unknown as Record<string, unknown>)[field];
  if (typeof value !== 'string') throw new Error(INVALID_REF_TEXT);
  return value;
}

async function open_inline(ref: InlineKeyRef, scope: TransferScope, options: { report?: ProgressReporter; signal?: AbortSignal }) {
  const sealed = scope.vaultId !== null ? await download_vault_blob(ref.blob_id, options) : await download_legacy_upload(ref.blob_id, options);
  await initSodium();
  try {
    return secretbox_decrypt(sealed, base64_to_bytes(ref.nonce_b64), base64_to_bytes(ref.key_b64));
  } catch {
    throw new Error(LEGACY_OPEN_FAILED_TEXT);
  }
}

/** The plain bytes of an attachment, whatever form its reference has. */
export async function download_attachment(
  ref: TransferRef,
  scope: TransferScope,
  options: { report?: ProgressReporter; signal?: AbortSignal } = {},
): Promise<Uint8Array> {
  switch (storage_of(ref)) {
    case 'server':
      return download_workspace_blob(owner(ref, 'workspace_id'), ref.blob_id, options);
    case 'dm':
      return download_dm_blob(ref.blob_id, options);
    case 'vault':
      return download_vault_blob(ref.blob_id, options);
    case 'service':
      return download_service_blob(ref.blob_id, options);
    default:
      if (is_inline(ref)) return open_inline(ref, scope, options);
      throw new Error(INVALID_REF_TEXT);
  }
}

/** A viewing URL for the forms that have one; null for service and legacy references. */
export async function attachment_signed_url(ref: TransferRef): Promise<string | null> {
  switch (storage_of(ref)) {
    case 'server':
      return get_workspace_blob_url(owner(ref, 'workspace_id'), ref.blob_id, ref.mime);
    case 'dm':
      return get_dm_blob_url(ref.blob_id, 'full');
    case 'vault':
      return get_vault_blob_url(ref.blob_id, ref.mime);
    default:
      return null;
  }
}

function until_aborted<T>(work: Promise<T>, signal: AbortSignal): Promise<T> {
  if (signal.aborted) return Promise.reject(new DOMException('aborted', 'AbortError'));
  return new Promise((resolve, reject) => {
    const on_abort = () => reject(new DOMException('aborted', 'AbortError'));
    signal.addEventListener('abort', on_abort, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener('abort', on_abort));
  });
}

/** What the chat's cards call (the shape of their AttachmentTransfer). */
export const attachment_transfer = {
  download(ref: TransferRef, scope: TransferScope, onProgress: (progress: CardProgress) => void, signal: AbortSignal): Promise<Uint8Array> {
    const report: ProgressReporter = (progress) => {
      if (progress.phase === 'downloading' || progress.phase === 'processing') {
        onProgress({ phase: progress.phase, loaded: progress.loaded, total: progress.total ?? 0 });
      }
    };
    return download_attachment(ref, scope, { report, signal });
  },
  signed_url(ref: TransferRef, signal: AbortSignal): Promise<string | null> {
    return until_aborted(attachment_signed_url(ref), signal);
  },
  dm_image_urls(ref: TransferRef, signal: AbortSignal): Promise<{ preview: string; full: string } | null> {
    if (storage_of(ref) !== 'dm') return Promise.resolve(null);
    return until_aborted(get_dm_image_urls(ref.blob_id, 'chat'), signal);
  },
};
