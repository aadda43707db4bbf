// The one-request upload: the bytes go to the service itself, which answers the blob id. Direct
// chats always upload this way; topics and vaults when the service offers no presigned uploads.
import { is_native_shell } from '../../shell';
import { CLIENT_VERSION_HEADER, client_version, get_session_token, invalidate_session, NO_TOKEN_TEXT } from '../../session';
import { api_url } from '../../shell';
import { mobile_answer_text, mobile_http_send } from './mobileHttp';
import { CANCELLED_TEXT, SENDING_LABEL } from './storagePut';
import { BROWSER_SIMULATION_DELAY_MS, start_mobile_simulated_progress, start_simulated_progress, type ProgressReporter } from './transferProgress';
import {
  abort_error,
  is_abort,
  is_transient_transfer_error,
  pause,
  retry_pause_ms,
  TRANSFER_ATTEMPTS,
  UPLOAD_RETRY_PAUSES_MS,
} from './transferRetry';
import { answer_error_code, parse_json_object, xhr_request, XhrNetworkError, type XhrAnswer } from './xhrRequest';

export const SAVING_LABEL = 'Сохраняем на сервере...';
export const UPLOAD_NETWORK_TEXT = 'ошибка сети при загрузке';
export const BAD_UPLOAD_ANSWER_TEXT = 'некорректный ответ загрузки';
export const RETRYING_LABEL = 'Повторяем загрузку...';

export type BlobIdAnswer = { blob_id: string };

export function read_blob_id(answer: Record<string, unknown> | null): string | null {
  const id = answer?.blob_id;
  return typeof id === 'string' && id.length > 0 ? id : null;
}

/** The answer of an upload POST as a blob id, or the failure it stands for. */
function settle_answer(answer: XhrAnswer, label: string): BlobIdAnswer {
  if (answer.status === 401) invalidate_session();
  if (answer.status < 200 || answer.status > 299) {
    throw new Error(answer_error_code(answer.text) ?? `${label} (${answer.status})`);
  }
  const blobId = read_blob_id(parse_json_object(answer.text));
  if (!blobId) throw new Error(BAD_UPLOAD_ANSWER_TEXT);
  return { blob_id: blobId };
}

function upload_headers(token: string): Record<string, string> {
  return { Authorization: `Bearer ${token}`, 'Content-Type': 'application/octet-stream', [CLIENT_VERSION_HEADER]: client_version };
}

async function post_once(url: string, token: string, bytes: Uint8Array, label: string, report?: ProgressReporter, signal?: AbortSignal) {
  const simulated = start_simulated_progress({ total: bytes.length, report, delayMs: BROWSER_SIMULATION_DELAY_MS, label: SENDING_LABEL });
  try {
    const answer = await xhr_request({
      method: 'POST',
      url,
      headers: upload_headers(token),
      body: bytes,
      signal,
      onUploadProgress: (loaded, total) => {
        simulated.markReal();
        report?.({ phase: 'uploading', loaded, total, label: SENDING_LABEL });
      },
      onBodySent: () => {
        simulated.stop();
        report?.({ phase: 'processing', loaded: bytes.length, total: bytes.length, label: SAVING_LABEL });
      },
    });
    return settle_answer(answer, label);
  } catch (error) {
    if (error instanceof XhrNetworkError) throw new Error(UPLOAD_NETWORK_TEXT, { cause: error });
    if (is_abort(error)) throw abort_error(CANCELLED_TEXT);
    throw error;
  } finally {
    simulated.stop();
  }
}

async function post_through_mobile(url: string, token: string, bytes: Uint8Array, label: string, report?: ProgressReporter) {
  const simulated = start_mobile_simulated_progress(bytes.length, report, SENDING_LABEL);
  let answer;
  try {
    answer = await mobile_http_send('POST', url, upload_headers(token), bytes);
  } catch (error) {
    throw new Error(UPLOAD_NETWORK_TEXT, { cause: error });
  } finally {
    simulated.stop();
  }
  report?.({ phase: 'processing', loaded: bytes.length, total: bytes.length, label: SAVING_LABEL });
  return settle_answer({ status: answer.status, text: mobile_answer_text(answer) }, label);
}

/**
 * POSTs the bytes to `path` (with its query) on the service. Network failures and 5xx answers are
 * tried again twice; a refusal fails at once with the service's code or `label (status)`.
 */
export async function upload_blob_direct(
  path: string,
  bytes: Uint8Array,
  label: string,
  report?: ProgressReporter,
  signal?: AbortSignal,
): Promise<BlobIdAnswer> {
  const token = get_session_token();
  if (!token) throw new Error(NO_TOKEN_TEXT);
  const url = api_url(path);
  if (is_native_shell()) return post_through_mobile(url, token, bytes, label, report);
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await post_once(url, token, bytes, label, report, signal);
    } catch (error) {
      if (attempt >= TRANSFER_ATTEMPTS || !is_transient_transfer_error(error) || signal?.aborted) throw error;
      report?.({ phase: 'retrying', loaded: 0, total: bytes.length, label: RETRYING_LABEL, detail: `Попытка ${attempt + 1}`, attempt: attempt + 1 });
      await pause(retry_pause_ms(UPLOAD_RETRY_PAUSES_MS[attempt - 1]), signal);
    }
  }
}
