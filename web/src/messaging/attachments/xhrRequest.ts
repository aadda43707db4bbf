// Uploads in a browser go through XMLHttpRequest: fetch has no upload progress in the engines we
// run on. The answer's text is returned whatever its status; the caller decides what it means.
import { abort_error } from './transferRetry';

export class XhrNetworkError extends Error {
  constructor() {
    super('network error');
    this.name = 'XhrNetworkError';
  }
}

export type XhrAnswer = { status: number; text: string };

export type XhrRequest = {
  method: 'PUT' | 'POST';
  url: string;
  headers: Record<string, string>;
  body: Uint8Array;
  signal?: AbortSignal;
  /** Bytes sent so far, as the browser reports them. */
  onUploadProgress?: (loaded: number, total: number) => void;
  /** The whole body has left; the answer is still to come. */
  onBodySent?: () => void;
};

export function xhr_request(request: XhrRequest): Promise<XhrAnswer> {
  return new Promise((resolve, reject) => {
    if (request.signal?.aborted) {
      reject(abort_error());
      return;
    }
    const xhr = new XMLHttpRequest();
    const on_abort = () => xhr.abort();
    const settle = () => request.signal?.removeEventListener('abort', on_abort);
    xhr.open(request.method, request.url);
    for (const [name, value] of Object.entries(request.headers)) xhr.setRequestHeader(name, value);
    xhr.upload.onprogress = (event) => {
      if (event.lengthComputable) request.onUploadProgress?.(event.loaded, event.total);
    };
    xhr.upload.onload = () => request.onBodySent?.();
    xhr.onload = () => {
      settle();
      resolve({ status: xhr.status, text: xhr.responseText });
    };
    xhr.onerror = () => {
      settle();
      reject(new XhrNetworkError());
    };
    xhr.onabort = () => {
      settle();
      reject(abort_error());
    };
    request.signal?.addEventListener('abort', on_abort, { once: true });
    // A view over its own buffer: a subarray would send the whole underlying buffer.
    const body = request.body.byteOffset === 0 && request.body.byteLength === request.body.buffer.byteLength ? request.body : request.body.slice();
    xhr.send(body as Uint8Array<ArrayBuffer>);
  });
}

/** The `error` of a JSON answer, when it has one. */
export function answer_error_code(text: string): string | null {
  try {
    const parsed: unknown = JSON.parse(text);
    if (parsed && typeof parsed === 'object' && typeof (parsed as { error?: unknown }).error === 'string') {
      const code = (parsed as { error: string }).error.trim();
      return code || null;
    }
  } catch {
    // not JSON
  }
  return null;
}

export function parse_json_object(text: string): Record<string, unknown> | null {
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}
