// On the narrow layout an open card is a step in history, so Back closes the editor: opening a
// card pushes an entry that keeps the current state and adds `quenKanbanCard`; going back to an
// entry that names another card (or none) closes the editor.
import { useEffect, useMemo, useRef } from 'react';

export const CARD_HISTORY_KEY = 'quenKanbanCard';

function state_card(state: unknown): unknown {
  return state && typeof state === 'object' ? (state as Record<string, unknown>)[CARD_HISTORY_KEY] : undefined;
}

export function useNarrowCardHistory(isNarrow: boolean, openCardId: string | null, close: () => void) {
  const openRef = useRef(openCardId);
  openRef.current = openCardId;
  const closeRef = useRef(close);
  closeRef.current = close;

  useEffect(() => {
    if (!isNarrow) return undefined;
    const onPop = (event: PopStateEvent) => {
      const open = openRef.current;
      if (open !== null && state_card(event.state) !== open) closeRef.current();
    };
    window.addEventListener('popstate', onPop);
    return () => window.removeEventListener('popstate', onPop);
  }, [isNarrow]);

  return useMemo(
    () => ({
      opened(cardId: string) {
        if (!isNarrow || state_card(window.history.state) === cardId) return;
        const previous = window.history.state && typeof window.history.state === 'object' ? window.history.state : {};
        window.history.pushState({ ...previous, [CARD_HISTORY_KEY]: cardId }, '');
      },
      /** The editor closed by itself: its history step is left behind, as a step back. */
      closed() {
        if (isNarrow && state_card(window.history.state) !== undefined) window.history.back();
      },
    }),
    [isNarrow],
  );
}
