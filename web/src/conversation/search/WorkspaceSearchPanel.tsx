// "Поиск по пространству": the service's search of a workspace, first in the open topic, as an
// overlay under a topic's header or in its compact form in the right rail.
import { useCallback, useEffect, useMemo, useState, type RefObject } from 'react';
import { useConversationSources } from '../sources';
import type { SearchResult } from './localSearch';
import { SearchPanelFrame, SearchStateLine } from './SearchPanelFrame';
import { SearchResultList } from './SearchResultList';
import { useWorkspaceSearch } from './useWorkspaceSearch';
import { nothing_found_text, scope_hint, selection_of, workspace_result_of, type WorkspaceSearchSelection } from './workspaceSearch';

type Props = {
  workspaceId: string;
  openTopicId: string | null;
  /** The author's name; without it the panel loads the workspace's members itself. */
  resolveAuthor?: (userId: string) => string | null;
  onSelect: (selection: WorkspaceSearchSelection) => void;
  onClose: () => void;
  isRail: boolean;
  inputRef: RefObject<HTMLInputElement>;
};

/** Names of the workspace's members, loaded when no resolver is given; unknown until then. */
function useMemberNames(workspaceId: string, isNeeded: boolean): (userId: string) => string | null {
  const load = useConversationSources().loadWorkspaceMembers;
  const [names, setNames] = useState<ReadonlyMap<string, string>>(new Map());
  useEffect(() => {
    if (!isNeeded || !load) return;
    const controller = new AbortController();
    load(workspaceId, controller.signal).then(
      (members) => {
        if (!controller.signal.aborted) setNames(new Map(members.map((m) => [m.userId, m.username])));
      },
      () => undefined,
    );
    return () => controller.abort();
  }, [workspaceId, isNeeded, load]);
  return useCallback((userId: string) => names.get(userId) ?? null, [names]);
}

export function WorkspaceSearchPanel({ workspaceId, openTopicId, resolveAuthor, onSelect, onClose, isRail, inputRef }: Props) {
  const search = useConversationSources().searchWorkspaceMessages;
  const [query, setQuery] = useState('');
  const state = useWorkspaceSearch(search, workspaceId, openTopicId, query);
  const memberName = useMemberNames(workspaceId, !resolveAuthor);
  const authorName = resolveAuthor ?? memberName;

  const done = state.kind === 'done' ? state : null;
  const results = useMemo(
    () => (done ? done.outcome.hits.map((hit) => ({ hit, result: workspace_result_of(hit, done.query, openTopicId, authorName) })) : []),
    [done, openTopicId, authorName],
  );
  const choose = (result: SearchResult) => {
    const chosen = results.find((entry) => entry.result.messageId === result.messageId);
    if (!chosen) return;
    onSelect(selection_of(chosen.hit));
    if (!isRail) onClose();
  };
  const hint = done && results.length > 0 ? scope_hint(done.outcome.scope, openTopicId) : null;

  return (
    <SearchPanelFrame
      label="Поиск по пространству"
      placeholder={openTopicId ? 'поиск по теме…' : 'поиск по пространству…'}
      query={query}
      onQueryChange={setQuery}
      onClose={onClose}
      isRail={isRail}
      inputRef={inputRef}
    >
      <SearchStateLine state={results.length > 0 ? null : state} nothingFoundText={nothing_found_text(openTopicId)} />
      {hint ? <p className="search-panel__hint">{hint}</p> : null}
      {results.length > 0 ? <SearchResultList results={results.map((entry) => entry.result)} onSelect={choose} /> : null}
    </SearchPanelFrame>
  );
}

export { WorkspaceSearchPanel as workspace_search_panel };
