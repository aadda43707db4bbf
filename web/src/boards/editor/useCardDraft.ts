// The editor's own copy of the card and its autosave. The copy is taken when a card opens; a
// newer record of the same card (every save reloads the board) leaves the copy, and what is
// being typed, alone. Leaving the card sends a change that is still waiting for its timer.
import { useCallback, useEffect, useRef, useState } from 'react';
import { update_card } from '../api/boardApi';
import type { BoardCard } from '../model/records';
import { CardAutosave } from './autosave';

export const SYNC_ERROR_HEADING = '// Ошибка синхронизации — повторить';

export type CardDraft = {
  draft: BoardCard;
  /** Changes the copy; the autosave follows. */
  change(update: (card: BoardCard) => BoardCard): void;
  isSaving: boolean;
  /** The failed save's text, shown under its heading; cleared by the next successful save. */
  saveError: string | null;
};

export function useCardDraft(boardId: string, card: BoardCard, onSaved: () => void): CardDraft {
  const [draft, setDraft] = useState(card);
  const [isSaving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const savedRef = useRef(onSaved);
  savedRef.current = onSaved;
  const autosaveRef = useRef<CardAutosave | null>(null);
  const draftRef = useRef(card);

  useEffect(() => {
    draftRef.current = card;
    setDraft(card);
    setSaveError(null);
    const autosave = new CardAutosave(card, {
      save: (patch) => update_card(boardId, card.id, patch),
      onSaved: () => {
        setSaveError(null);
        savedRef.current();
      },
      onError: (text) => setSaveError(text),
      onBusyChange: setSaving,
    });
    autosaveRef.current = autosave;
    // Leaving the card (closing the editor or opening another) sends a change still waiting.
    return () => autosave.flush();
    // A new record of the same card is not a new card.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [boardId, card.id]);

  const change = useCallback((update: (card: BoardCard) => BoardCard) => {
    const next = update(draftRef.current);
    draftRef.current = next;
    setDraft(next);
    autosaveRef.current?.change(next);
  }, []);

  return { draft, change, isSaving, saveError };
}
