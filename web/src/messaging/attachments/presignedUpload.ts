// Topic and vault attachments travel in three steps: the service hands out a signed storage URL
// (or says it already holds the same bytes), the bytes go to storage, and the service confirms
// what arrived. A service without presigned uploads answers 404 PRESIGN_NOT_AVAILABLE.
// Both calls are plain requests rather than api_fetch: a network failure must keep the platform's
// own text, which is what marks it as worth another attempt.
import { get_session_token, with_client_headers, invalidate_session, NO_TOKEN_TEXT } from '../../session';
import { api_url } from '../../shell';
import { read_blob_id, RETRYING_LABEL, SAVING_LABEL, type BlobIdAnswer } from './directUpload';
import { put_to_signed_url, SENDING_LABEL } from './storagePut';
import type { ProgressReporter } from './transferProgress';
import {
  CONFIRM_RETRY_PAUSES_MS,
  error_text,
  is_transient_transfer_error,
  pause,
  retry_pause_ms,
  TRANSFER_ATTEMPTS,
  UPLOAD_RETRY_PAUSES_MS,
} from './transferRetry';
import { answer_error_code, parse_json_object } from './xhrRequest';

export class PresignNotAvailableError extends Error {
  constructor() {
    super('PRESIGN_NOT_AVAILABLE');
    this.name = 'PresignNotAvailableError';
  }
}

export const BAD_PRESIGN_ANSWER_TEXT = 'некорректный ответ presign';
export const CONFIRM_FAILED_TEXT = 'confirm failed';

export type PresignBody =
  | { domain: 'workspace'; workspace_id: string; topic_id: string; content_sha256_hex: string; byte_size?: number }
  | { domain: 'vault'; vault_id: string; byte_size?: number };

export type ConfirmBody = Record<string, unknown> & { domain: 'workspace' | 'vault'; blob_id: string };

export type PresignedUpload = {
  presignBody: PresignBody;
  confirmBody: (blobId: string) => ConfirmBody;
  bytes: Uint8Array;
  report?: ProgressReporter;
  signal?: AbortSignal;
};

type Slot = { blobId: string; uploadUrl: string | null };

/** Plain fetch: the presign call carries no version header and no time-out of its own. */
async function request_slot(body: PresignBody, token: string, signal?: AbortSignal): Promise<Slot> {
  const res = await fetch(api_url('/api/blob-presign'), {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
    signal,
  });
  const text = await res.text().catch(() => '');
  if (res.status === 401) invalidate_session();
  const code = answer_error_code(text);
  if (res.status === 404 && code === 'PRESIGN_NOT_AVAILABLE') throw new PresignNotAvailableError();
  if (!res.ok) throw new Error(code ?? `presign (${res.status})`);
  const answer = parse_json_object(text);
  const blobId = read_blob_id(answer);
  if (answer?.deduplicated === true && blobId) return { blobId, uploadUrl: null };
  const uploadUrl = answer?.upload_url;
  if (!blobId || typeof uploadUrl !== 'string' || !uploadUrl) throw new Error(BAD_PRESIGN_ANSWER_TEXT);
  return { blobId, uploadUrl };
}

async function confirm(body: ConfirmBody, size: number, report?: ProgressReporter, signal?: AbortSignal): Promise<BlobIdAnswer> {
  for (let attempt = 1; ; attempt += 1) {
    report?.({
      phase: 'verifying',
      loaded: size,
      total: size,
      label: 'Проверяем загрузку...',
      detail: attempt === 1 ? 'Подтверждаем файл на сервере...' : `Проверка ${attempt}`,
    });
    const res = await fetch(api_url('/api/blob-confirm'), {
      method: 'POST',
      headers: with_client_headers({ ...bearer_of_session(), 'Content-Type': 'application/json' }),
      body: JSON.stringify(body),
      signal,
    });
    const text = await res.text().catch(() => '');
    if (res.status === 401) invalidate_session();
    const blobId = res.ok ? read_blob_id(parse_json_object(text)) : null;
    if (blobId) {
      report?.({ phase: 'processing', loaded: size, total: size, label: SAVING_LABEL });
      return { blob_id: blobId };
    }
    const code = answer_error_code(text);
    const failure = new Error(code ?? `confirm (${res.status})`);
    if (attempt < TRANSFER_ATTEMPTS && is_transient_transfer_error(failure)) {
      await pause(retry_pause_ms(CONFIRM_RETRY_PAUSES_MS[attempt - 1]), signal);
      continue;
    }
    throw code ? failure : new Error(CONFIRM_FAILED_TEXT);
  }
}

function bearer_of_session(): Record<string, string> {
  const token = get_session_token();
  if (!token) throw new Error(NO_TOKEN_TEXT);
  return { Authorization: `Bearer ${token}` };
}

/** Presign → PUT → confirm, up to three attempts over transient failures. */
export async function upload_blob_presigned(upload: PresignedUpload): Promise<BlobIdAnswer> {
  const { report, signal } = upload;
  const bytes = upload.bytes.slice();
  const size = bytes.length;
  const presignBody = { ...upload.presignBody, byte_size: size };
  for (let attempt = 1; ; attempt += 1) {
    const token = get_session_token();
    if (!token) throw new Error(NO_TOKEN_TEXT);
    try {
      report?.({ phase: 'requesting', loaded: 0, total: size, label: 'Готовим загрузку...', detail: 'Запрашиваем слот в хранилище...' });
      const slot = await request_slot(presignBody, token, signal);
      if (slot.uploadUrl === null) return { blob_id: slot.blobId };
      report?.({ phase: 'uploading', loaded: 0, total: size, label: SENDING_LABEL });
      await put_to_signed_url(slot.uploadUrl, bytes, report, signal);
      return await confirm(upload.confirmBody(slot.blobId), size, report, signal);
    } catch (error) {
      if (error instanceof PresignNotAvailableError) throw error;
      if (attempt >= TRANSFER_ATTEMPTS || signal?.aborted || !is_transient_transfer_error(error)) {
        throw error instanceof Error ? error : new Error(error_text(error));
      }
      report?.({ phase: 'retrying', loaded: 0, total: size, label: RETRYING_LABEL, detail: `Попытка ${attempt + 1}`, attempt: attempt + 1 });
      await pause(retry_pause_ms(UPLOAD_RETRY_PAUSES_MS[attempt - 1]), signal);
    }
  }
}
