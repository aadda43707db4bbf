import { HostError, invoke } from './bridge';
import { bytes_to_base64 } from './bytes';

// How bodies of the host's HTTP service cross into and out of the page. Neither direction puts a
// whole body into one bridge message: a request body goes in pieces of Base64, and a response
// body is read as a stream from a one-time address that the host serves on its own scheme.

/** The size of the pieces a request body crosses the bridge in. */
export const BODY_PIECE_BYTES = 1024 * 1024;

export type SentAnswer = { status: number; statusText: string; url: string; headers: [string, string][]; rid: number };

export function abort_error(): Error {
  const error = new Error('the request was aborted');
  error.name = 'AbortError';
  return error;
}

/**
 * Sends a request made by plugin:http|fetch with `bodyLength` = body.length. fetch_send answers
 * null while it wants more of the body and the answer once there is one (early, when the storage
 * answers before the body is through). The next piece is encoded while the last one is on its way.
 */
export async function send_request_body(rid: number, body: Uint8Array | null): Promise<SentAnswer> {
  if (!body || body.length === 0) return invoke<SentAnswer>('plugin:http|fetch_send', { rid });
  const piece_at = (offset: number) => bytes_to_base64(body.subarray(offset, offset + BODY_PIECE_BYTES));
  let in_flight = invoke<SentAnswer | null>('plugin:http|fetch_send', { rid, body: piece_at(0) });
  for (let offset = BODY_PIECE_BYTES; offset < body.length; offset += BODY_PIECE_BYTES) {
    const next = piece_at(offset);
    const answer = await in_flight;
    if (answer) return answer;
    in_flight = invoke<SentAnswer | null>('plugin:http|fetch_send', { rid, body: next });
  }
  const answer = await in_flight;
  if (!answer) throw new HostError('plugin:http|fetch_send', 'the host took the whole body without an answer');
  return answer;
}

/** Reads the body of an answer (its rid from fetch_send) through the address the host hands out. */
export async function read_response_body(rid: number, signal?: AbortSignal): Promise<Uint8Array> {
  const { url } = await invoke<{ url: string }>('plugin:http|fetch_read_body', { rid });
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(abort_error());
      return;
    }
    const xhr = new XMLHttpRequest();
    const on_abort = () => xhr.abort();
    const settle = () => signal?.removeEventListener('abort', on_abort);
    xhr.open('GET', url);
    xhr.responseType = 'arraybuffer';
    xhr.onload = () => {
      settle();
      resolve(new Uint8Array(xhr.response as ArrayBuffer));
    };
    xhr.onerror = () => {
      settle();
      reject(new HostError('plugin:http|fetch_read_body', 'the body broke off'));
    };
    xhr.onabort = () => {
      settle();
      reject(abort_error());
    };
    signal?.addEventListener('abort', on_abort, { once: true });
    xhr.send();
  });
}
