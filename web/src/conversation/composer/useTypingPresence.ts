import { useCallback, useEffect, useRef } from 'react';

const TYPING_DELAY_MS = 120;
const TYPING_GAP_MS = 400;
const IDLE_AFTER_MS = 3000;

export type TypingPresenceOptions = {
  setText(text: string): void;
  isSocketOpen(): boolean;
  /** Only a direct chat with a contact tells the peer; vaults, topics and bots send nothing. */
  sendsTyping: boolean;
  sendPresence(status: 'typing' | 'idle'): void;
  now?: () => number;
  /** In a vault every keystroke restarts the auto-lock timer. */
  onActivity?: () => void;
};

/** Wraps the text setter with the typing and idle frames the peer sees as "печатает…". */
export function useTypingPresence(options: TypingPresenceOptions): (text: string) => void {
  const latest = useRef(options);
  latest.current = options;
  const typingTimer = useRef<number | undefined>(undefined);
  const idleTimer = useRef<number | undefined>(undefined);
  const lastTypingAt = useRef(Number.NEGATIVE_INFINITY);

  useEffect(
    () => () => {
      window.clearTimeout(typingTimer.current);
      window.clearTimeout(idleTimer.current);
    },
    [],
  );

  return useCallback((text: string) => {
    const current = latest.current;
    current.setText(text);
    current.onActivity?.();
    if (!current.sendsTyping || !current.isSocketOpen()) return;
    const now = current.now ?? Date.now;
    window.clearTimeout(typingTimer.current);
    if (text) {
      typingTimer.current = window.setTimeout(() => {
        if (now() - lastTypingAt.current < TYPING_GAP_MS) return;
        lastTypingAt.current = now();
        latest.current.sendPresence('typing');
      }, TYPING_DELAY_MS);
    }
    window.clearTimeout(idleTimer.current);
    if (text) idleTimer.current = window.setTimeout(() => latest.current.sendPresence('idle'), IDLE_AFTER_MS);
    else current.sendPresence('idle');
  }, []);
}
