// Which failures of a transfer are worth another attempt, and how long to wait before it. Only
// the network and the server's 5xx answers are; a refused type, a size or a missing presign
// service never are.

export const UPLOAD_RETRY_PAUSES_MS = [450, 1100] as const;
export const CONFIRM_RETRY_PAUSES_MS = [350, 900] as const;
export const TRANSFER_ATTEMPTS = 3;

const TRANSIENT_MARKS = [
  'ОШИБКА СЕТИ',
  'NETWORK',
  'FAILED TO FETCH',
  'LOAD FAILED',
  'TIMED OUT',
  'TIMEOUT',
  'OBJECT_NOT_FOUND',
  'PRESIGN (5',
  'CONFIRM (5',
  'ХРАНИЛИЩЕ ОТКЛОНИЛО ЗАГРУЗКУ (5',
  'STATUS 5',
];

export function error_text(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

export function is_transient_transfer_error(error: unknown): boolean {
  const text = error_text(error).toUpperCase();
  return TRANSIENT_MARKS.some((mark) => text.includes(mark));
}

/** The base pause spread by ±20 % (at least ±40 ms), never below 80 ms. */
export function retry_pause_ms(base: number, random: () => number = Math.random): number {
  const spread = Math.max(40, Math.round(0.2 * base));
  const offset = Math.floor(random() * (2 * spread + 1)) - spread;
  return Math.max(80, base + offset);
}

export function pause(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(abort_error());
      return;
    }
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', on_abort);
      resolve();
    }, ms);
    const on_abort = () => {
      clearTimeout(timer);
      reject(abort_error());
    };
    signal?.addEventListener('abort', on_abort, { once: true });
  });
}

export function abort_error(message = 'aborted'): Error {
  const error = new Error(message);
  error.name = 'AbortError';
  return error;
}

export function is_abort(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}
