import { useCallback, useEffect, useRef, useState } from 'react';

export const AI_SEND_HOLD_MS = 2000;
export const AI_STREAM_WATCHDOG_MS = 120_000;

/** Busy for 2 s after each send in an AI-bot chat; a new conversation ends the hold. */
export function useAiSendHold(conversationKey: string): { isHeld: boolean; hold(): void } {
  const [isHeld, setHeld] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => {
    setHeld(false);
    return () => window.clearTimeout(timer.current);
  }, [conversationKey]);
  const hold = useCallback(() => {
    window.clearTimeout(timer.current);
    setHeld(true);
    timer.current = window.setTimeout(() => setHeld(false), AI_SEND_HOLD_MS);
  }, []);
  return { isHeld, hold };
}

/**
 * `ai_stream_watchdog`: drops a reply stream that shows no progress for 120 s. `progressKey`
 * changes with the stream's text, phase, current tool and number of progress entries.
 */
export function useAiStreamWatchdog(progressKey: string | null, onExpire: () => void): void {
  const expire = useRef(onExpire);
  expire.current = onExpire;
  useEffect(() => {
    if (progressKey === null) return undefined;
    const timer = window.setTimeout(() => expire.current(), AI_STREAM_WATCHDOG_MS);
    return () => window.clearTimeout(timer);
  }, [progressKey]);
}

/** The watchdog's progress key of a stream, or null when none runs. */
export function stream_progress_key(
  stream: { phase: string; text: string; activity: { tool: string } | null; progressLog: readonly unknown[] } | null,
): string | null {
  if (!stream || stream.phase === 'done') return null;
  return JSON.stringify([stream.phase, stream.text.length, stream.text.slice(-32), stream.activity?.tool ?? null, stream.progressLog.length]);
}
