// Runs the workspace search 220 ms after the query last changed; a newer query, or closing the
// panel, aborts a run still under way and drops its answer.
import { useEffect, useState } from 'react';
import { run_workspace_search, WORKSPACE_SEARCH_DELAY_MS, type SearchWorkspaceMessages, type WorkspaceSearchOutcome } from './workspaceSearch';

export type WorkspaceSearchState =
  | { kind: 'idle' }
  | { kind: 'running' }
  | { kind: 'failed'; text: string }
  | { kind: 'done'; outcome: WorkspaceSearchOutcome; query: string };

export function useWorkspaceSearch(
  search: SearchWorkspaceMessages | undefined,
  workspaceId: string,
  openTopicId: string | null,
  query: string,
): WorkspaceSearchState {
  const [state, setState] = useState<WorkspaceSearchState>({ kind: 'idle' });
  const trimmed = query.trim();
  useEffect(() => {
    if (!trimmed || !search) {
      setState({ kind: 'idle' });
      return;
    }
    const controller = new AbortController();
    setState({ kind: 'running' });
    const timer = setTimeout(() => {
      run_workspace_search(search, workspaceId, trimmed, openTopicId, controller.signal).then(
        (outcome) => {
          if (!controller.signal.aborted) setState({ kind: 'done', outcome, query: trimmed });
        },
        (error: unknown) => {
          if (!controller.signal.aborted) setState({ kind: 'failed', text: error instanceof Error ? error.message : String(error) });
        },
      );
    }, WORKSPACE_SEARCH_DELAY_MS);
    return () => {
      controller.abort();
      clearTimeout(timer);
    };
  }, [search, workspaceId, openTopicId, trimmed]);
  return state;
}
