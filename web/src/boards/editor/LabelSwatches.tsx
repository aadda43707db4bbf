// Colour labels: one swatch per palette colour, pressed when the card has that colour. Pressing
// a pressed swatch takes the label off; pressing another makes a label of that colour on the
// board and puts it on the card, so a card never has one colour twice.
import { useState } from 'react';
import { create_label } from '../api/boardApi';
import type { CardLabel } from '../model/records';
import { DEFAULT_LABEL_TEXT } from './autosave';

export const LABEL_PALETTE = ['#c85732', '#6f7c44', '#d2a23a', '#9a9486', '#5b7fa5'] as const;

type Props = {
  boardId: string;
  labels: readonly CardLabel[];
  onChange(update: (labels: CardLabel[]) => CardLabel[]): void;
  onError(text: string): void;
};

export function LabelSwatches({ boardId, labels, onChange, onError }: Props) {
  const [pending, setPending] = useState<string | null>(null);
  const press = async (color: string) => {
    if (labels.some((label) => label.color === color)) {
      onChange((list) => list.filter((label) => label.color !== color));
      return;
    }
    setPending(color);
    try {
      const label = await create_label(boardId, DEFAULT_LABEL_TEXT, color);
      onChange((list) => (list.some((existing) => existing.color === color) ? list : [...list, label]));
    } catch (error) {
      onError(error instanceof Error ? error.message : String(error));
    } finally {
      setPending(null);
    }
  };
  return (
    <div className="card-labels" role="group" aria-label="Метки">
      {LABEL_PALETTE.map((color) => {
        const isOn = labels.some((label) => label.color === color);
        return (
          <button
            key={color}
            type="button"
            className={isOn ? 'card-labels__swatch card-labels__swatch--on' : 'card-labels__swatch'}
            style={{ background: color }}
            aria-pressed={isOn}
            aria-label={`Метка ${color}`}
            disabled={pending !== null}
            onClick={() => void press(color)}
          />
        );
      })}
    </div>
  );
}
