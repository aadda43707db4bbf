// Calls that may run long (preset saving, style prompts, picture upscales) carry their own abort
// instead of the usual ten seconds per attempt; a time-out is told apart from other failures,
// since the screens word it differently.

export const LONG_CALL_MS = 180_000;

export class LongCallTimeoutError extends Error {
  constructor(message = 'timeout') {
    super(message);
    this.name = 'LongCallTimeoutError';
  }
}

/** Runs `call` with a signal that aborts after `ms`; its abort becomes a LongCallTimeoutError. */
export async function with_time_limit<T>(ms: number, call: (signal: AbortSignal) => Promise<T>, timeoutText?: string): Promise<T> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, ms);
  try {
    return await call(controller.signal);
  } catch (error) {
    if (timedOut) throw new LongCallTimeoutError(timeoutText);
    throw error;
  } finally {
    clearTimeout(timer);
  }
}
