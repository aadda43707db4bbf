// Five digits entered into one hidden text field and drawn as five slots. The field is a plain
// text input with the numeric keyboard: a password field would invite password managers to save
// the PIN.
import { useCallback, useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent, type SyntheticEvent } from 'react';
import './VaultPinField.css';

const PIN_LENGTH = 5;

type Props = {
  label: string;
  error: string;
  /** Called with five digits; the field clears its digits when the promise settles. */
  onSubmit: (pin: string) => Promise<unknown>;
  onCancel: () => void;
  id?: string;
  /** The input's name and accessible label, when they differ from the id and the shown label. */
  inputName?: string;
  inputLabel?: string;
  /** Reaching the fifth digit submits by itself; off, only Enter submits. */
  submitsAtFive?: boolean;
};

/** Digits only, at most five: everything else typed or pasted is dropped. */
export function pin_digits(text: string): string {
  return text.replace(/[^0-9]/g, '').slice(0, PIN_LENGTH);
}

const stop = (event: SyntheticEvent) => event.stopPropagation();

export function VaultPinField({ label, error, onSubmit, onCancel, id, inputName, inputLabel, submitsAtFive = true }: Props) {
  const [digits, setDigits] = useState('');
  const busy = useRef(false);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => input.current?.focus(), []);

  const submit = useCallback(
    (pin: string) => {
      if (busy.current || pin.length !== PIN_LENGTH) return;
      busy.current = true;
      void onSubmit(pin)
        .catch(() => undefined)
        .finally(() => {
          busy.current = false;
          setDigits('');
        });
    },
    [onSubmit],
  );

  const handleChange = (event: ChangeEvent<HTMLInputElement>) => {
    const next = pin_digits(event.target.value);
    setDigits(next);
    if (submitsAtFive && next.length === PIN_LENGTH) submit(next);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === 'Enter') submit(digits);
    if (event.key === 'Escape') onCancel();
  };

  return (
    <div className="vault-pin" onClick={stop} onKeyDown={stop} role="group" aria-label={label}>
      <div className={error ? 'vault-pin__label vault-pin__label--error' : 'vault-pin__label'}>{error || label}</div>
      <label className="vault-pin__slots">
        <input
          ref={input}
          id={id}
          name={inputName}
          className="vault-pin__input"
          type="text"
          inputMode="numeric"
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          data-lpignore="true"
          data-1p-ignore="true"
          data-form-type="other"
          aria-label={inputLabel ?? label}
          value={digits}
          maxLength={PIN_LENGTH}
          onChange={handleChange}
          onKeyDown={handleKeyDown}
        />
        {Array.from({ length: PIN_LENGTH }, (_, index) => (
          <span
            key={index}
            aria-hidden="true"
            className={index === digits.length ? 'vault-pin__slot vault-pin__slot--active' : 'vault-pin__slot'}
          >
            {index < digits.length ? '•' : ''}
          </span>
        ))}
      </label>
      <button type="button" className="vault-pin__cancel" onClick={onCancel}>
        Отмена
      </button>
    </div>
  );
}
