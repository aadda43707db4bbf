// "Иконка темы" and "Иконка хранилища": a grid of the catalogue's icons and a default entry. A
// topic also takes one of the colour chips; a vault's icon has no colour. One choice is sent at a
// time, and the picker stays open with the error when it fails.
import { useRef, useState } from 'react';
import { icon_emoji_label } from '../../../messaging';
import { MaskIcon } from '../../../shell';
import type { TopicColorVariant } from '../../records';
import { DialogFrame } from './DialogFrame';
import { PICKER_ICON_KEYS, TOPIC_COLOUR_CHIPS, topic_colour } from './topicDialogRules';

export type IconChoice = { iconKey: string | null; colorVariant: TopicColorVariant };

type Props = {
  kind: 'topic' | 'vault';
  iconKey: string | null;
  colorVariant?: TopicColorVariant | null;
  onClose: () => void;
  /** Sends the choice; the opener closes the picker when it resolves. */
  onChoose: (choice: IconChoice) => Promise<void>;
};

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function IconPicker({ kind, iconKey, colorVariant, onClose, onChoose }: Props) {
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
    <DialogFrame label={isTopic ? 'Иконка темы' : 'Иконка хранилища'} isBusy={isSending} onClose={onClose} className="workspace-subspace-icons">
      {isTopic ? (
        <div className="workspace-subspace-icons__colours" role="radiogroup" aria-label="Цвет">
          {TOPIC_COLOUR_CHIPS.map((chip) => (
            <button
              key={chip.variant}
              type="button"
              role="radio"
              aria-checked={chip.variant === colour}
              aria-label={chip.label}
              title={chip.label}
              className="workspace-subspace-icons__colour"
              style={{ color: topic_colour(chip.variant) }}
              disabled={isSending}
              onClick={() => setColour(chip.variant)}
            />
          ))}
        </div>
      ) : null}
      <div className="workspace-subspace-icons__grid" style={tint}>
        <button
          type="button"
          className="workspace-subspace-icons__icon"
          aria-label="По умолчанию"
          title="По умолчанию"
          aria-pressed={iconKey === null}
          disabled={isSending}
          onClick={() => choose(null)}
        >
          {isTopic ? <span className="workspace-subspace-icons__default" /> : <MaskIcon name="vault" size={22} />}
        </button>
        {PICKER_ICON_KEYS.map((key) => {
          const label = icon_emoji_label(key);
          return (
            <button
              key={key}
              type="button"
              className="workspace-subspace-icons__icon"
              aria-label={label}
              title={label}
              aria-pressed={key === iconKey}
              data-icon-key={key}
              disabled={isSending}
              onClick={() => choose(key)}
            >
              <MaskIcon name={key} size={22} />
            </button>
          );
        })}
      </div>
      {error ? (
        <p className="workspace-subspace-dialog__error" role="alert">
          {error}
        </p>
      ) : null}
    </DialogFrame>
  );
}
