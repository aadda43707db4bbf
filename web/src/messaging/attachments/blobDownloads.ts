// Authorised downloads of attachment bytes. The ids come from message bodies that anyone in the
// conversation may have written, so each one is checked and encoded before it becomes a path
// segment of a request that carries our bearer token.
import { CLIENT_VERSION_HEADER, client_version, get_session_token, invalidate_session, NO_TOKEN_TEXT } from '../../session';
import { api_url } from '../../shell';
import type { ProgressReporter } from './transferProgress';
import { abort_error, is_abort } from './transferRetry';
import { answer_error_code } from './xhrRequest';

export const DOWNLOAD_TIMEOUT_MS = 60_000;
export const DOWNLOAD_NETWORK_TEXT = 'ошибка сети при скачивании';
export const DOWNLOAD_CANCELLED_TEXT = 'скачивание отменено';
export const DOWNLOAD_TIMEOUT_TEXT = 'таймаут скачивания';
export const BAD_DOWNLOAD_ANSWER_TEXT = 'некорректный ответ скачивания';
export const INVALID_REF_TEXT = 'некорректная ссылка на вложение';

const ERROR_BODY_LIMIT = 65_536;

/** An id that may stand as one path segment: not empty, not "." or "..", then percent-encoded. */
export function path_id(id: unknown): string {
  if (typeof id !== 'string' || id === '' || id === '.' || id === '..') throw new Error(INVALID_REF_TEXT);
  return encodeURIComponent(id);
}

async function failure_text(res: Response, label: string): Promise<string> {
  const length = Number(res.headers.get('content-length') ?? 'NaN');
  if (Number.isFinite(length) && length >= ERROR_BODY_LIMIT) return `${label} (${res.status})`;
  const text = await res.text().catch(() => '');
  return (text.length < ERROR_BODY_LIMIT ? answer_error_code(text) : null) ?? `${label} (${res.status})`;
}

async function read_body(res: Response, report?: ProgressReporter): Promise<Uint8Array> {
  if (!res.body) throw new Error(BAD_DOWNLOAD_ANSWER_TEXT);
  const declared = Number(res.headers.get('content-length') ?? 'NaN');
  const total = Number.isFinite(declared) && declared >= 0 ? declared : null;
  const reader = res.body.getReader();
  // With a known length the bytes land in one buffer; otherwise (or past it) pieces are joined.
  let buffer: Uint8Array | null = total !== null ? new Uint8Array(total) : null;
  const pieces: Uint8Array[] = [];
  let loaded = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (buffer && loaded + value.length <= buffer.length) {
      buffer.set(value, loaded);
    } else {
      if (buffer) pieces.push(buffer.subarray(0, loaded));
      buffer = null;
      pieces.push(value);
    }
    loaded += value.length;
    report?.({ phase: 'downloading', loaded, total });
  }
  if (buffer) return loaded === buffer.length ? buffer : buffer.slice(0, loaded);
  const joined = new Uint8Array(loaded);
  let offset = 0;
  for (const piece of pieces) {
    joined.set(piece, offset);
    offset += piece.length;
  }
  return joined;
}

/** GET of attachment bytes with the bearer token and a 60 s time-out. */
export async function download_blob(path: string, label: string, report?: ProgressReporter, signal?: AbortSignal): Promise<Uint8Array> {
  const token = get_session_token();
  if (!token) throw new Error(NO_TOKEN_TEXT);
  if (signal?.aborted) throw abort_error(DOWNLOAD_CANCELLED_TEXT);
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, DOWNLOAD_TIMEOUT_MS);
  const forward = () => controller.abort();
  signal?.addEventListener('abort', forward, { once: true });
  try {
    const res = await fetch(api_url(path), {
      headers: { Authorization: `Bearer ${token}`, [CLIENT_VERSION_HEADER]: client_version },
      signal: controller.signal,
    });
    if (res.status === 401) invalidate_session();
    if (!res.ok) throw new Error(await failure_text(res, label));
    const bytes = await read_body(res, report);
    report?.({ phase: 'processing', loaded: bytes.length, total: bytes.length });
    return bytes;
  } catch (error) {
    if (timedOut) throw new Error(DOWNLOAD_TIMEOUT_TEXT, { cause: error });
    if (signal?.aborted || is_abort(error)) throw abort_error(DOWNLOAD_CANCELLED_TEXT);
    if (error instanceof TypeError) throw new Error(DOWNLOAD_NETWORK_TEXT, { cause: error });
    throw error;
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', forward);
  }
}

type Download = { report?: ProgressReporter; signal?: AbortSignal };

export const download_workspace_blob = async (workspaceId: string, blobId: string, options: Download = {}) =>
  download_blob(`/api/workspaces/${path_id(workspaceId)}/blobs/${path_id(blobId)}`, 'workspace blob', options.report, options.signal);

export const download_vault_blob = async (blobId: string, options: Download = {}) =>
  download_blob(`/api/vault-upload/${path_id(blobId)}`, 'vault blob', options.report, options.signal);

export const download_dm_blob = async (blobId: string, options: Download = {}) =>
  download_blob(`/api/dm-uploads/${path_id(blobId)}`, 'ошибка скачивания', options.report, options.signal);

export const download_legacy_upload = async (blobId: string, options: Download = {}) =>
  download_blob(`/api/uploads/${path_id(blobId)}`, 'ошибка скачивания', options.report, options.signal);

export const download_service_blob = async (blobId: string, options: Download = {}) =>
  download_blob(`/api/service-blobs/${path_id(blobId)}`, 'ошибка скачивания', options.report, options.signal);
