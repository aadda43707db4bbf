// "Скопировать ссылку" of a topic board's card: the deep link that opens the card, written to
// the clipboard; the button says "Скопировано" for 2 s.
import { useEffect, useRef, useState } from 'react';

export const COPIED_FOR_MS = 2000;

/** "<origin>/?openCard=<workspace id>/<topic id>/<card id>", the origin without trailing slashes. */
export function card_link(origin: string, workspaceId: string, topicId: string, cardId: string): string {
  return `${origin.replace(/\/+$/, '')}/?openCard=${workspaceId}/${topicId}/${cardId}`;
}

export function useCopyCardLink(cardId: string) {
  const [isCopied, setCopied] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    setCopied(false);
    setError(null);
    return () => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
  }, [cardId]);
  const copy = async (place: { workspaceId: string; topicId: string }, origin: string) => {
    try {
      await navigator.clipboard.writeText(card_link(origin, place.workspaceId, place.topicId, cardId));
      setError(null);
      setCopied(true);
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_FOR_MS);
    } catch {
      setError('Не удалось скопировать');
    }
  };
  return { label: isCopied ? 'Скопировано' : 'Скопировать ссылку', error, copy: (place: { workspaceId: string; topicId: string }, origin: string) => void copy(place, origin) };
}
