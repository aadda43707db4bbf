// What both searches share: the overlay or rail frame, the input that takes focus in the overlay,
// Escape (closes the overlay, clears the query in the rail) and the overlay's close button.
import { useEffect, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { MaskIcon } from '../../ui';
import './SearchPanels.css';
import '../styles/chatStyles';

type Props = {
  label: string;
  placeholder: string;
  query: string;
  onQueryChange: (query: string) => void;
  onClose: () => void;
  isRail: boolean;
  inputRef: RefObject<HTMLInputElement>;
  children: ReactNode;
};

export function SearchPanelFrame({ label, placeholder, query, onQueryChange, onClose, isRail, inputRef, children }: Props) {
  useEffect(() => {
    if (!isRail) inputRef.current?.focus();
  }, [isRail, inputRef]);

  const handleKey = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    if (isRail) onQueryChange('');
    else onClose();
  };

  return (
    <section className={isRail ? 'search-panel search-panel--rail rail-panel' : 'search-panel search-panel--overlay'} aria-label={label}>
      <div className="search-panel__bar">
        <MaskIcon name="search" size={14} className="search-panel__icon" />
        <input
          ref={inputRef}
          className="search-panel__input"
          value={query}
          placeholder={placeholder}
          aria-label={placeholder}
          autoComplete="off"
          onChange={(event) => onQueryChange(event.target.value)}
          onKeyDown={handleKey}
        />
        {isRail ? null : (
          <button type="button" className="search-panel__close" aria-label="Закрыть поиск" onClick={onClose}>
            <MaskIcon name="x" size={14} />
          </button>
        )}
      </div>
      {children}
    </section>
  );
}

/** The line in place of results: nothing typed, running, failed, or nothing found. */
export function SearchStateLine({ state, nothingFoundText }: { state: { kind: 'idle' | 'running' | 'done' } | { kind: 'failed'; text: string } | null; nothingFoundText: string }) {
  if (state === null) return null;
  if (state.kind === 'failed') return <p className="search-panel__state search-panel__state--error">{state.text}</p>;
  const text = state.kind === 'idle' ? 'Введите запрос' : state.kind === 'running' ? 'Поиск…' : nothingFoundText;
  return <p className="search-panel__state">{text}</p>;
}
