// The card a deep link asked for: opened once the board has cards, if it is among them; the
// caller hears that the request was handled either way, and it is not handled twice.
import { useEffect, useRef } from 'react';
import type { BoardCard } from '../model/records';

export function useFirstCard(cards: readonly BoardCard[], firstCardId: string | null, open: (cardId: string) => void, onHandled?: () => void): void {
  const handled = useRef<string | null>(null);
  useEffect(() => {
    if (!firstCardId || cards.length === 0 || handled.current === firstCardId) return;
    handled.current = firstCardId;
    if (cards.some((card) => card.id === firstCardId)) open(firstCardId);
    onHandled?.();
  }, [cards, firstCardId, open, onHandled]);
}
