// The open conversation's pinned messages as its rows and menus use them: the set of pinned ids,
// the toggle behind "Закрепить" / "Открепить" and the short toast that confirms it.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { pin_context_for, useChatDispatch, type ConversationRef, type LocalMessageRow, type PinnedMessage } from '../core';
import { SERVICE_PIN_CALLS, toggle_message_pin, type MessagePinCalls } from './messagePins';

export const PIN_TOAST_MS = 1800;

type Inputs = {
  selection: ConversationRef;
  ownUserId: string;
  pins: readonly PinnedMessage[];
  /** The name the pinned list shows for an author, when known. */
  authorNameOf: (row: LocalMessageRow) => string | null;
  calls?: MessagePinCalls;
};

export type MessagePins = {
  pinnedIds: ReadonlySet<string>;
  toast: string | null;
  togglePin: (row: LocalMessageRow, isPinned: boolean) => void;
};

/** Lives inside the view of one conversation, so leaving it drops late answers and the toast. */
export function useMessagePins({ selection, ownUserId, pins, authorNameOf, calls = SERVICE_PIN_CALLS }: Inputs): MessagePins {
  const dispatch = useChatDispatch();
  const pinnedIds = useMemo(() => new Set(pins.map((pin) => pin.message_id)), [pins]);
  const [toast, setToast] = useState<{ text: string; serial: number } | null>(null);
  const isMounted = useRef(true);
  useEffect(() => {
    isMounted.current = true;
    return () => {
      isMounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (!toast) return;
    const timer = window.setTimeout(() => setToast(null), PIN_TOAST_MS);
    return () => window.clearTimeout(timer);
  }, [toast]);

  const latest = useRef({ selection, ownUserId, authorNameOf, calls });
  latest.current = { selection, ownUserId, authorNameOf, calls };
  const togglePin = useCallback(
    (row: LocalMessageRow, isPinned: boolean) => {
      const current = latest.current;
      const context = pin_context_for(current.selection, current.ownUserId || null);
      if (!context) return;
      void toggle_message_pin(
        { row, isPinned, context, ownUserId: current.ownUserId, authorName: current.authorNameOf(row) },
        {
          calls: current.calls,
          now: Date.now,
          isCurrent: () => isMounted.current,
          setPins: (list) => dispatch({ type: 'set-pinned-messages', pins: list }),
          addPin: (pin) => dispatch({ type: 'add-pinned-message', item: pin }),
          removePin: (messageId) => dispatch({ type: 'remove-pinned-message', messageId }),
          // A new serial restarts the timer when the same text shows twice in a row.
          showToast: (text) => setToast((last) => ({ text, serial: (last?.serial ?? 0) + 1 })),
          showError: (text) => dispatch({ type: 'set-error', error: text }),
        },
      );
    },
    [dispatch],
  );
  return { pinnedIds, toast: toast?.text ?? null, togglePin };
}
