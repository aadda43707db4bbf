// Runs the local search 200 ms after the query last changed; a newer query, or closing the
// panel, drops a run still under way.
import { useEffect, useState } from 'react';
import { list_messages_for } from '../core';
import { LOCAL_SEARCH_DELAY_MS, search_local_rows, type LocalSearchInputs, type SearchResult } from './localSearch';

export type SearchState = { kind: 'idle' } | { kind: 'running' } | { kind: 'failed'; text: string } | { kind: 'done'; results: SearchResult[] };

type LoadRows = typeof list_messages_for;

export function useLocalSearch(conversationKey: string, query: string, inputs: LocalSearchInputs, load: LoadRows = list_messages_for): SearchState {
  const [state, setState] = useState<SearchState>({ kind: 'idle' });
  const trimmed = query.trim();
  const { ownUserId, peerLabel, isVault } = inputs;
  useEffect(() => {
    if (!trimmed) {
      setState({ kind: 'idle' });
      return;
    }
    let isCancelled = false;
    setState({ kind: 'running' });
    const timer = setTimeout(() => {
      load(conversationKey).then(
        (rows) => {
          if (!isCancelled) setState({ kind: 'done', results: search_local_rows(rows, trimmed, { ownUserId, peerLabel, isVault }) });
        },
        (error: unknown) => {
          if (!isCancelled) setState({ kind: 'failed', text: error instanceof Error ? error.message : String(error) });
        },
      );
    }, LOCAL_SEARCH_DELAY_MS);
    return () => {
      isCancelled = true;
      clearTimeout(timer);
    };
  }, [conversationKey, trimmed, ownUserId, peerLabel, isVault, load]);
  return state;
}
