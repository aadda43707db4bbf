// The PUT of an attachment to its signed object-storage URL. It carries no bearer token: the
// signature is the permission. Inside the desktop host it goes through the host's HTTP service
// (the only door to the storage host the permission list opens), elsewhere as the platform sends.
import { host_fetch } from '../../host';
import { is_desktop_shell, is_native_shell } from '../../shell';
import { mobile_http_send } from './mobileHttp';
import {
  BROWSER_SIMULATION_DELAY_MS,
  DESKTOP_PUT_SIMULATION_DELAY_MS,
  start_mobile_simulated_progress,
  start_simulated_progress,
  type ProgressReporter,
} from './transferProgress';
import { abort_error, is_abort } from './transferRetry';
import { xhr_request, XhrNetworkError } from './xhrRequest';

export const SENDING_LABEL = 'Отправляем вложение...';
export const CONFIRMING_PUT_LABEL = 'Подтверждаем загрузку...';
export const STORAGE_NETWORK_TEXT = 'ошибка сети при загрузке в хранилище';
export const CANCELLED_TEXT = 'загрузка отменена';

export const storage_refused_text = (status: number) => `хранилище отклонило загрузку (${status})`;

const PUT_HEADERS = { 'Content-Type': 'application/octet-stream' };

function fail_unless_ok(status: number): void {
  // Any refusal of the storage fails the upload, a 401 included: it is the storage's answer about
  // a signature, not the service's about our session.
  if (status < 200 || status > 299) throw new Error(storage_refused_text(status));
}

function translate_failure(error: unknown, signal?: AbortSignal): Error {
  if (is_abort(error) || signal?.aborted) return abort_error(CANCELLED_TEXT);
  if (error instanceof Error && error.message.startsWith('хранилище отклонило')) return error;
  return new Error(STORAGE_NETWORK_TEXT, { cause: error });
}

async function put_through_host(url: string, bytes: Uint8Array, report: ProgressReporter | undefined, signal?: AbortSignal) {
  const simulated = start_simulated_progress({ total: bytes.length, report, delayMs: DESKTOP_PUT_SIMULATION_DELAY_MS, label: SENDING_LABEL });
  try {
    const response = await host_fetch(url, { method: 'PUT', headers: PUT_HEADERS, body: bytes, signal });
    await response.cancel().catch(() => undefined);
    fail_unless_ok(response.status);
  } catch (error) {
    throw translate_failure(error, signal);
  } finally {
    simulated.stop();
  }
}

async function put_through_mobile(url: string, bytes: Uint8Array, report: ProgressReporter | undefined, signal?: AbortSignal) {
  if (signal?.aborted) throw abort_error(CANCELLED_TEXT);
  const simulated = start_mobile_simulated_progress(bytes.length, report, SENDING_LABEL);
  try {
    const answer = await mobile_http_send('PUT', url, PUT_HEADERS, bytes);
    fail_unless_ok(answer.status);
    report?.({ phase: 'uploading', loaded: bytes.length, total: bytes.length, label: SENDING_LABEL });
  } catch (error) {
    throw translate_failure(error, signal);
  } finally {
    simulated.stop();
  }
}

async function put_through_browser(url: string, bytes: Uint8Array, report: ProgressReporter | undefined, signal?: AbortSignal) {
  const simulated = start_simulated_progress({ total: bytes.length, report, delayMs: BROWSER_SIMULATION_DELAY_MS, label: SENDING_LABEL });
  try {
    const answer = await xhr_request({
      method: 'PUT',
      url,
      headers: PUT_HEADERS,
      body: bytes,
      signal,
      onUploadProgress: (loaded, total) => {
        simulated.markReal();
        report?.({ phase: 'uploading', loaded, total, label: SENDING_LABEL });
      },
      onBodySent: () => {
        simulated.stop();
        report?.({ phase: 'processing', loaded: bytes.length, total: bytes.length, label: CONFIRMING_PUT_LABEL });
      },
    });
    fail_unless_ok(answer.status);
  } catch (error) {
    if (error instanceof XhrNetworkError) throw new Error(STORAGE_NETWORK_TEXT, { cause: error });
    throw translate_failure(error, signal);
  } finally {
    simulated.stop();
  }
}

/** PUTs the bytes to a signed storage URL; fails with the storage texts. */
export async function put_to_signed_url(url: string, bytes: Uint8Array, report?: ProgressReporter, signal?: AbortSignal): Promise<void> {
  if (is_desktop_shell()) {
    await put_through_host(url, bytes, report, signal);
  } else if (is_native_shell()) {
    await put_through_mobile(url, bytes, report, signal);
  } else {
    await put_through_browser(url, bytes, report, signal);
    return;
  }
  report?.({ phase: 'processing', loaded: bytes.length, total: bytes.length, label: CONFIRMING_PUT_LABEL });
}
