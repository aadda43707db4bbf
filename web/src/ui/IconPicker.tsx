// "Иконка темы" and "Иконка хранилища": a grid of the catalogue's icons and a default entry. A
// topic also takes one of the colour chips; a vault's icon has no colour. One choice is sent at a
// time, and the picker stays open with the error when it fails.
import { useRef, useState } from 'react';
import { DialogFrame } from './DialogFrame';
import './IconPicker.css';
import { MaskIcon } from './MaskIcon';
import { TOPIC_COLOUR_CHIPS, topic_colour, type TopicColorVariant } from './topicColours';

export type IconChoice = { iconKey: string | null; colorVariant: TopicColorVariant };

export type PickerIcon = { key: string; label: string };

type Props = {
  kind: 'topic' | 'vault';
  /** The icons offered, in order; each is drawn by its key. */
  icons: readonly PickerIcon[];
  iconKey: string | null;
  colorVariant?: TopicColorVariant | null;
  onClose: () => void;
  /** Sends the choice; the opener closes the picker when it resolves. */
  onChoose: (choice: IconChoice) => Promise<void>;
};

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function IconPicker({ kind, icons, iconKey, colorVariant, onClose, onChoose }: Props) {
  const [colour, setColour] = useState<TopicColorVariant>(colorVariant ?? 'accent');
  const [isSending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const sending = useRef(false);
  const isTopic = kind === 'topic';
  const tint = isTopic ? { color: topic_colour(colour) } : undefined;

  const choose = (key: string | null) => {
    if (sending.current) return;
    sending.current = true;
    setSending(true);
    setError(null);
    onChoose({ iconKey: key, colorVariant: colour }).catch((failure: unknown) => {
      sending.current = false;
      setSending(false);
      setError(message_of(failure));
    });
  };

  return (
    <DialogFrame label={isTopic ? 'Иконка темы' : 'Иконка хранилища'} isBusy={isSending} onClose={onClose} className="icon-picker">
      {isTopic ? (
        <div className="icon-picker__colours" role="radiogroup" aria-label="Цвет">
          {TOPIC_COLOUR_CHIPS.map((chip) => (
            <button
              key={chip.variant}
              type="button"
              role="radio"
              aria-checked={chip.variant === colour}
              aria-label={chip.label}
              title={chip.label}
              className="icon-picker__colour"
              style={{ color: topic_colour(chip.variant) }}
              disabled={isSending}
              onClick={() => setColour(chip.variant)}
            />
          ))}
        </div>
      ) : null}
      <div className="icon-picker__grid" style={tint}>
        <button
          type="button"
          className="icon-picker__icon"
          aria-label="По умолчанию"
          title="По умолчанию"
          aria-pressed={iconKey === null}
          disabled={isSending}
          onClick={() => choose(null)}
        >
          {isTopic ? <span className="icon-picker__default" /> : <MaskIcon name="vault" size={22} />}
        </button>
        {icons.map(({ key, label }) => (
          <button
            key={key}
            type="button"
            className="icon-picker__icon"
            aria-label={label}
            title={label}
            aria-pressed={key === iconKey}
            data-icon-key={key}
            disabled={isSending}
            onClick={() => choose(key)}
          >
            <MaskIcon name={key} size={22} />
          </button>
        ))}
      </div>
      {error ? (
        <p className="dialog-frame__error" role="alert">
          {error}
        </p>
      ) : null}
    </DialogFrame>
  );
}
