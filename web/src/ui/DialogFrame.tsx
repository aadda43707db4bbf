// The frame of a dialog: the backdrop and the card, an eyebrow over the title, and the close
// rules. While the dialog is busy nothing closes it, so a request that is under way always
// reaches the screen that sent it.
import { useEffect, useRef, type ReactNode } from 'react';
import './DialogFrame.css';

type Props = {
  /** The accessible name; the visible title unless `title` says otherwise. */
  label: string;
  eyebrow?: string;
  title?: string;
  isBusy?: boolean;
  className?: string;
  onClose: () => void;
  children: ReactNode;
};

export function DialogFrame({ label, eyebrow, title = label, isBusy = false, className, onClose, children }: Props) {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const busyRef = useRef(isBusy);
  busyRef.current = isBusy;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || busyRef.current) return;
      event.stopPropagation();
      closeRef.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);
  return (
    <div className="dialog-frame__backdrop dialog-frame__backdrop--raised" onClick={() => !isBusy && onClose()}>
      <div
        className={className ? `dialog-frame ${className}` : 'dialog-frame'}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-busy={isBusy}
        onClick={(event) => event.stopPropagation()}
      >
        {eyebrow ? <div className="dialog-frame__eyebrow">{eyebrow}</div> : null}
        <h2 className="dialog-frame__title">{title}</h2>
        <button type="button" className="dialog-frame__close" aria-label="Закрыть" title="Закрыть" disabled={isBusy} onClick={onClose}>
          ×
        </button>
        {children}
      </div>
    </div>
  );
}

type FooterProps = {
  error: string | null;
  isBusy: boolean;
  /** The label while the request runs, and when idle. */
  primary: { idle: string; busy: string; isDisabled: boolean; onClick?: () => void };
  onCancel: () => void;
};

/** The refusal, "Отмена" and the dialog's own action; without `onClick` the action submits the form. */
export function DialogFooter({ error, isBusy, primary, onCancel }: FooterProps) {
  return (
    <>
      {error ? (
        <p className="dialog-frame__error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="dialog-frame__actions">
        <button type="button" disabled={isBusy} onClick={onCancel}>
          Отмена
        </button>
        <button
          type={primary.onClick ? 'button' : 'submit'}
          className="dialog-frame__primary"
          disabled={isBusy || primary.isDisabled}
          onClick={primary.onClick}
        >
          {isBusy ? primary.busy : primary.idle}
        </button>
      </div>
    </>
  );
}
