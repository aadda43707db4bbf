// "Поиск в чате": the local search of a direct chat or vault, as an overlay under the header or
// in its compact form in the right rail.
import { useEffect, useState, type KeyboardEvent, type RefObject } from 'react';
import { MaskIcon } from '../core';
import type { SearchResult } from './localSearch';
import { SearchResultList } from './SearchResultList';
import { useLocalSearch } from './useLocalSearch';
import './SearchPanels.css';

type Props = {
  conversationKey: string;
  isVault: boolean;
  peerLabel: string;
  ownUserId: string;
  onSelect: (messageId: string) => void;
  onClose: () => void;
  isRail: boolean;
  inputRef: RefObject<HTMLInputElement>;
};

export function DmSearchPanel({ conversationKey, isVault, peerLabel, ownUserId, onSelect, onClose, isRail, inputRef }: Props) {
  const [query, setQuery] = useState('');
  const state = useLocalSearch(conversationKey, query, { ownUserId, peerLabel, isVault });
  useEffect(() => {
    if (!isRail) inputRef.current?.focus();
  }, [isRail, inputRef]);

  const handleKey = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    if (isRail) setQuery('');
    else onClose();
  };
  const choose = (result: SearchResult) => {
    onSelect(result.messageId);
    if (!isRail) onClose();
  };

  return (
    <section className={isRail ? 'search-panel search-panel--rail rail-panel' : 'search-panel search-panel--overlay'} aria-label="Поиск в чате">
      <div className="search-panel__bar">
        <MaskIcon name="search" size={14} className="search-panel__icon" />
        <input
          ref={inputRef}
          className="search-panel__input"
          value={query}
          placeholder={isVault ? 'поиск в хранилище…' : 'поиск в чате…'}
          autoComplete="off"
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={handleKey}
        />
        {isRail ? null : (
          <button type="button" className="search-panel__close" aria-label="Закрыть поиск" onClick={onClose}>
            <MaskIcon name="x" size={14} />
          </button>
        )}
      </div>
      {state.kind === 'idle' ? <p className="search-panel__state">Введите запрос</p> : null}
      {state.kind === 'running' ? <p className="search-panel__state">Поиск…</p> : null}
      {state.kind === 'failed' ? <p className="search-panel__state search-panel__state--error">{state.text}</p> : null}
      {state.kind === 'done' && state.results.length === 0 ? <p className="search-panel__state">Ничего не найдено</p> : null}
      {state.kind === 'done' && state.results.length > 0 ? <SearchResultList results={state.results} onSelect={choose} /> : null}
    </section>
  );
}

export { DmSearchPanel as dm_search_panel };
