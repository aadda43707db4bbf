// "Поиск в чате": the local search of a direct chat or vault, as an overlay under the header or
// in its compact form in the right rail.
import { useState, type RefObject } from 'react';
import type { SearchResult } from './localSearch';
import { SearchPanelFrame, SearchStateLine } from './SearchPanelFrame';
import { SearchResultList } from './SearchResultList';
import { useLocalSearch } from './useLocalSearch';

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
  const choose = (result: SearchResult) => {
    onSelect(result.messageId);
    if (!isRail) onClose();
  };

  return (
    <SearchPanelFrame
      label="Поиск в чате"
      placeholder={isVault ? 'поиск в хранилище…' : 'поиск в чате…'}
      query={query}
      onQueryChange={setQuery}
      onClose={onClose}
      isRail={isRail}
      inputRef={inputRef}
    >
      <SearchStateLine state={state.kind === 'done' && state.results.length > 0 ? null : state} nothingFoundText="Ничего не найдено" />
      {state.kind === 'done' && state.results.length > 0 ? <SearchResultList results={state.results} onSelect={choose} /> : null}
    </SearchPanelFrame>
  );
}

export { DmSearchPanel as dm_search_panel };
