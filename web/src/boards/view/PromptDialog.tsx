// The small dialog that asks for one name: a new column, a new card, a column's new name.
// Enter (without Shift) submits the trimmed value; an empty one submits nothing. While the call
// runs nothing closes the dialog; its failure shows inside, its success closes it.
import { useState, type FormEvent, type KeyboardEvent } from 'react';
import { DialogFooter, DialogFrame } from '../../ui';

export type PromptSpec = {
  title: string;
  fieldLabel: string;
  button: string;
  placeholder?: string;
  initialValue?: string;
  maxLength: number;
  /** Resolves when done; a failure's text is shown in the dialog. */
  submit(value: string): Promise<void>;
};

type Props = { spec: PromptSpec; onClose: () => void };

export function PromptDialog({ spec, onClose }: Props) {
  const [value, setValue] = useState(spec.initialValue ?? '');
  const [isBusy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const trimmed = value.trim();

  const submit = async () => {
    if (!trimmed || isBusy) return;
    setBusy(true);
    setError(null);
    try {
      await spec.submit(trimmed);
      onClose();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
      setBusy(false);
    }
  };
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void submit();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void submit();
    }
  };
  return (
    <DialogFrame label={spec.title} isBusy={isBusy} className="board-prompt" onClose={onClose}>
      <form className="board-prompt__form" onSubmit={onSubmit}>
        <label className="board-prompt__field">
          <span className="board-prompt__label">{spec.fieldLabel}</span>
          <input
            className="board-prompt__input"
            value={value}
            placeholder={spec.placeholder}
            maxLength={spec.maxLength}
            autoFocus
            disabled={isBusy}
            onChange={(event) => setValue(event.target.value)}
            onKeyDown={onKeyDown}
          />
        </label>
        <DialogFooter error={error} isBusy={isBusy} primary={{ idle: spec.button, busy: spec.button, isDisabled: !trimmed }} onCancel={onClose} />
      </form>
    </DialogFrame>
  );
}
